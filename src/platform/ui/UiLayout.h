#pragma once

#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"

namespace eggfall {

class GameObject;
class Scene;

/// A UI element's rectangle in screen pixels (origin bottom left, y up).
struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vector2 center() const { return {x + w / 2, y + h / 2}; }
};

/// Where the UI sits on a screen of a given size: the canvas scale from the
/// scene's CanvasScaler (reference resolution and width/height match), and
/// every live UI object's rectangle, in draw order (hierarchy order; later
/// elements draw over earlier ones). A root with a UiRect is a canvas that
/// fills the screen; its children are placed in their parent's rectangle.
class UiLayout {
 public:
  struct Element {
    GameObject* object = nullptr;
    ScreenRect rect;
  };

  void Compute(const Scene& scene, Vector2 screenSize);

  /// Screen pixels per reference pixel.
  float scale() const { return scale_; }
  const std::vector<Element>& elements() const { return elements_; }
  /// The rectangle of a live UI object, or null.
  const ScreenRect* RectOf(const GameObject* object) const;

  /// The scale for a screen: match 0 fits the reference width, 1 the height,
  /// in between a logarithmic blend of the two.
  static float CanvasScale(Vector2 screen, Vector2 reference, float match);

 private:
  void Walk(GameObject& object, const ScreenRect& parent);

  float scale_ = 1;
  std::vector<Element> elements_;
  std::unordered_map<const GameObject*, std::size_t> index_;
};

}  // namespace eggfall
