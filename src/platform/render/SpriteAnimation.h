#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eggfall {

/// A one-shot clip on a sprite effect: each time its object becomes active it
/// plays `length` seconds of game time, blending the object's scale and the
/// sprite's opacity from their start to their end factors, then runs its
/// end events once. The end events are the effect's scene settings for what
/// happens once it has played (remove the copy, hide the object); each gets
/// the object the clip plays on, so copies of a template act on themselves.
///
/// Factors apply to the scale and the colour's alpha the object had when the
/// component was created. A paused game (time scale 0) holds the clip.
class SpriteAnimation final : public ComponentBase<SpriteAnimation> {
 public:
  /// Seconds of game time the clip lasts.
  float length = 1.0f;
  float startScale = 1, endScale = 1;
  float startAlpha = 1, endAlpha = 1;
  std::vector<std::function<void(GameObject&)>> onEnd;

  /// 0 at the start of the clip, 1 once it has played.
  float progress() const { return progress_; }

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnFrame() override;
  void RemapReferences(const CloneMap&) override {}

  void Pose(float t);

  float progress_ = 0;
  bool ended_ = false;
  Vector3 baseScale_{1, 1, 1};
  float baseAlpha_ = 255;
};

}  // namespace eggfall
