/*
 * Adds up to eight noise-driven shakes into one offset and rotation, written on top of a saved
 * rest pose late in each frame. ShakeOnce saves that pose when the first shake starts, and
 * OnLateFrame restores it when the last one ends. While atRest_ is true the saved pose is not in
 * use and the transform is left alone.
 */
#include "platform/render/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "platform/core/FrameTime.h"
#include "platform/core/GameObject.h"

namespace eggfall {

namespace {
// Smooth 1D value noise in -1..1: a hash per integer, eased in between.
float Hash(int n) {
  unsigned h = static_cast<unsigned>(n) * 374761393u + 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // The low 16 bits, 0 to 65535, divide to 0..2 and shift to -1..1.
  return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.0f;
}
float Noise(float x) {
  const float f = std::floor(x);
  const int i = static_cast<int>(f);
  const float t = x - f;
  // The easing is flat at both ends, so the noise has no kink at whole numbers; t = 0.25 gives
  // 0.15625.
  const float s = t * t * (3 - 2 * t);
  return Lerp(Hash(i), Hash(i + 1), s);
}
}  // namespace

void CameraShake::ShakeOnce(float magnitude, float roughness, float fadeIn, float fadeOut) {
  // Written as a negation so that NaN is refused too.
  if (!(magnitude > 0))
    return;
  Shake* slot = nullptr;
  for (Shake& s : shakes_)
    if (!s.active) {
      slot = &s;
      break;
    }
  if (!slot)
    slot = &*std::min_element(shakes_.begin(), shakes_.end(), [](const Shake& a, const Shake& b) {
      return a.magnitude * a.fade < b.magnitude * b.fade;
    });
  if (atRest_) {
    // Saved only from rest: taken during a shake, the pose would include the current offset and
    // the object would drift.
    restPosition_ = gameObject().transform().localPosition();
    restRotation_ = gameObject().transform().localRotation();
    atRest_ = false;
  }
  // Moves each shake to another stretch of the noise, so overlapping ones do not move in step.
  seed_ += 97.31f;
  *slot = Shake{true,
                magnitude,
                std::max(0.0f, roughness),
                std::max(0.0f, fadeIn),
                std::max(0.0f, fadeOut),
                fadeIn > 0 ? 0.0f : 1.0f,
                fadeIn > 0,
                seed_};
}

int CameraShake::activeShakes() const {
  return static_cast<int>(
      std::count_if(shakes_.begin(), shakes_.end(), [](const Shake& s) { return s.active; }));
}

void CameraShake::OnLateFrame() {
  if (atRest_)
    return;
  const float dt = time().deltaTime;
  Vector3 offset{};
  float rotation = 0;
  bool any = false;
  for (Shake& s : shakes_) {
    if (!s.active)
      continue;
    if (s.fadingIn) {
      // With a fade-in of 0.5 s, a frame of 0.02 s adds 0.04.
      s.fade += s.fadeIn > 0 ? dt / s.fadeIn : 1;
      if (s.fade >= 1) {
        s.fade = 1;
        s.fadingIn = false;
      }
    } else {
      // A shake with no fade-out still waits for game time to pass, so a
      // pause holds it like any other.
      s.fade -= s.fadeOut > 0 ? dt / s.fadeOut : (dt > 0 ? 1 : 0);
      if (s.fade <= 0) {
        s.active = false;
        continue;
      }
    }
    any = true;
    // Jitter slows as the shake fades, so it settles rather than stops.
    s.tick += dt * s.roughness * s.fade;
    const float amp = s.magnitude * s.fade;
    offset.x += Noise(s.tick) * amp * positionInfluence.x;
    offset.y += Noise(s.tick + 31.7f) * amp * positionInfluence.y;
    rotation += Noise(s.tick + 63.1f) * amp * rotationInfluence;
  }
  Transform& t = gameObject().transform();
  if (!any) {
    t.SetLocalPosition(restPosition_);
    t.SetLocalRotation(restRotation_);
    offset_ = {};
    rotation_ = 0;
    atRest_ = true;
    return;
  }
  offset_ = offset;
  rotation_ = rotation;
  // Set from the rest pose rather than added to the last frame, so offsets do not accumulate; a
  // local position set elsewhere during a shake is overwritten.
  t.SetLocalPosition(restPosition_ + offset);
  t.SetLocalRotation(restRotation_ + rotation);
}

void CameraShake::Settle() {
  OnDisable();
  seed_ = 0;
  offset_ = {};
  rotation_ = 0;
}

void CameraShake::OnDisable() {
  // At rest the saved pose may be old or never set, and writing it back would move the object.
  if (atRest_)
    return;
  for (Shake& s : shakes_)
    s.active = false;
  gameObject().transform().SetLocalPosition(restPosition_);
  gameObject().transform().SetLocalRotation(restRotation_);
  atRest_ = true;
}

}  // namespace eggfall
