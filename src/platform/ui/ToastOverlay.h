#pragma once

#include <deque>
#include <string>

#include "platform/ui/Overlay.h"

namespace eggfall {

/// A short notice over the top of the game ("Signed in as Ada",
/// "Achievement unlocked: First Egg"), as a phone's services show theirs:
/// each notice stays `kSeconds` of real time, then the next one waiting
/// takes its place. It never takes a press or a key: the game goes on
/// under it.
class ToastOverlay final : public Overlay {
 public:
  static constexpr float kSeconds = 2.5f;
  /// Notices waiting behind the one shown; more are dropped (the oldest
  /// waiting first), so a burst cannot keep the strip up for long.
  static constexpr std::size_t kMaxWaiting = 3;

  void Post(std::string text);
  /// The notice shown, empty when none.
  const std::string& shown() const { return shown_; }

  bool visible() const override { return !shown_.empty(); }
  bool fullWindow() const override { return false; }
  bool Contains(Vector2) const override { return false; }
  void Step(float realSeconds) override;
  void Draw(OverlayCanvas& canvas) override;

 private:
  void Next();

  std::string shown_;
  std::deque<std::string> waiting_;
  float left_ = 0;
};

}  // namespace eggfall
