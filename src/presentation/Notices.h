#pragma once

#include <deque>
#include <string>

#include "platform/core/SingletonComponent.h"

namespace eggfall {

class GameObject;
class UiText;

/// The game's short notices ("Link shared", "Invitation sent"): one at a
/// time in a strip over the screens, each for `kSeconds` of real time (a
/// paused game shows them too), the next waiting one after it. The strip
/// (`strip`, holding `text`) is shown only while a notice is up.
class Notices final : public SingletonComponent<Notices> {
 public:
  static constexpr float kSeconds = 2.5f;
  /// Notices waiting behind the one shown; a burst drops the oldest.
  static constexpr std::size_t kMaxWaiting = 3;

  GameObject* strip = nullptr;
  UiText* text = nullptr;

  /// Shows `notice` on the live instance (nothing without one).
  static void Post(std::string notice);
  /// The notice shown, empty when none.
  const std::string& shown() const { return shown_; }

 private:
  void OnCreate() override;
  void OnDestroyed() override;
  void OnFrame() override;
  void RemapReferences(const CloneMap& map) override;
  void Show(std::string notice);
  void Next();

  std::string shown_;
  std::deque<std::string> waiting_;
  float left_ = 0;
};

}  // namespace eggfall
