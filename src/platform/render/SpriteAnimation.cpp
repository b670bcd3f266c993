/*
 * Plays a one-shot scale and fade. Enabling rewinds the clip and poses its start, frames advance
 * progress towards 1 and pose again, and arriving at 1 runs the end events. Poses build on the
 * scale and alpha stored in OnCreate, so factors don't compound over frames or replays.
 */
#include "platform/render/SpriteAnimation.h"

#include <algorithm>

#include "platform/core/FrameTime.h"
#include "platform/core/GameObject.h"
#include "platform/render/SpriteRenderer.h"

namespace eggfall {

void SpriteAnimation::OnCreate() {
  baseScale_ = gameObject().transform().localScale();
  if (const auto* sprite = gameObject().GetComponent<SpriteRenderer>())
    baseAlpha_ = sprite->color.a;
}

void SpriteAnimation::OnEnable() {
  progress_ = 0;
  ended_ = false;
  Pose(0);
}

void SpriteAnimation::OnFrame() {
  if (ended_)
    return;
  // A length of zero or less ends the clip on its first frame without dividing; with length 2, a
  // 0.5 second frame adds 0.25.
  progress_ = length > 0 ? std::min(1.0f, progress_ + time().deltaTime / length) : 1.0f;
  Pose(progress_);
  if (progress_ < 1)
    return;
  ended_ = true;
  // An event may remove or hide the object; the events still all run, since
  // removal takes effect at the end of the frame.
  GameObject& self = gameObject();
  for (std::size_t i = 0; i < onEnd.size(); ++i)
    if (onEnd[i])
      onEnd[i](self);
}

void SpriteAnimation::Pose(float t) {
  const float scale = startScale + (endScale - startScale) * t;
  gameObject().transform().SetLocalScale(
      {baseScale_.x * scale, baseScale_.y * scale, baseScale_.z});
  if (auto* sprite = gameObject().GetComponent<SpriteRenderer>()) {
    const float alpha = std::clamp(startAlpha + (endAlpha - startAlpha) * t, 0.0f, 1.0f);
    sprite->color.a = static_cast<std::uint8_t>(baseAlpha_ * alpha + 0.5f);
  }
}

}  // namespace eggfall
