/*
 * Converts between screen pixels, viewport fractions and world units for a view centred on the
 * camera's object. ScreenToWorldPoint goes through ViewportToWorldPoint, and WorldToScreenPoint
 * does the reverse of both. Nothing is cached: size and position are read on each call.
 */
#include "platform/render/Camera.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/device/Device.h"

namespace eggfall {

Vector2 Camera::screenSize() const {
  Device* d = services().device;
  Vector2 s = d ? d->screenSize() : Vector2{1080, 1920};
  // The conversions divide by both sides, so a zero or negative size must not get through.
  if (s.x <= 0 || s.y <= 0)
    s = {1080, 1920};
  return s;
}

float Camera::viewWidth() const {
  const Vector2 s = screenSize();
  // On a 1080 x 1920 screen a half height of 10 gives 20 * 1080 / 1920 = 11.25 units.
  return 2 * orthographicSize * s.x / s.y;
}

Vector3 Camera::ViewportToWorldPoint(Vector2 v) const {
  const Vector3 c = gameObject().transform().position();
  return {c.x + (v.x - 0.5f) * viewWidth(), c.y + (v.y - 0.5f) * 2 * orthographicSize, 0};
}

Vector3 Camera::ScreenToWorldPoint(Vector2 screen) const {
  const Vector2 s = screenSize();
  return ViewportToWorldPoint({screen.x / s.x, screen.y / s.y});
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
  const Vector3 c = gameObject().transform().position();
  const Vector2 s = screenSize();
  const float vx = (world.x - c.x) / viewWidth() + 0.5f;
  const float vy = (world.y - c.y) / (2 * orthographicSize) + 0.5f;
  return {vx * s.x, vy * s.y};
}

Camera* Camera::Main(const Scene& scene) {
  GameObject* o = scene.FindWithTag("MainCamera");
  return o ? o->GetComponent<Camera>() : nullptr;
}

}  // namespace eggfall
