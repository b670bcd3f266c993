#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eggfall {

class UiImage;

/// The hearts on the game screen: one picture per point of health, full
/// while that point is left (`GameManager.currentHealth`) and empty once it
/// is lost. A heart that is lost pops first: it swells and fades for
/// `popTime` seconds of real time, then shows empty.
class HeartsIndicator final : public ComponentBase<HeartsIndicator> {
 public:
  /// Left to right; heart i is full while more than i points are left.
  std::vector<UiImage*> hearts;
  std::string fullSprite = "heart_full";
  std::string emptySprite = "heart_empty";
  float popTime = 0.5f;
  /// Size of a popping heart at its largest, as a multiple of its own.
  float popScale = 1.7f;

  /// The health the hearts show.
  int shownHealth() const { return shown_; }
  /// True while heart `i` is popping.
  bool popping(std::size_t i) const { return i < popLeft_.size() && popLeft_[i] > 0; }

 private:
  void OnEnable() override;
  void OnFrame() override;
  void RemapReferences(const CloneMap& map) override;
  void Follow(bool withEffect);
  void Draw();

  std::vector<float> popLeft_;
  std::vector<Vector2> baseSize_;
  int shown_ = -1;
};

}  // namespace eggfall
