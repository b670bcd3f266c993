/*
 * Rebuilds the UI rectangles from the scene. Compute clears the last result and derives the scale,
 * then Walk goes depth first, placing each object in its parent's rectangle and listing it before
 * its children, which gives the draw order.
 */
#include "platform/ui/UiLayout.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

// Blending logarithms gives a weighted geometric mean: ratios of 4 and 1 at match 0.5 have logs 2
// and 0, so the scale is 2, not 2.5.
float UiLayout::CanvasScale(Vector2 screen, Vector2 reference, float match) {
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1;
  const float m = Clamp01(match);
  const float logW = std::log2(screen.x / reference.x);
  const float logH = std::log2(screen.y / reference.y);
  return std::exp2(Lerp(logW, logH, m));
}

void UiLayout::Compute(const Scene& scene, Vector2 screenSize) {
  elements_.clear();
  index_.clear();
  scale_ = 1;
  if (const CanvasScaler* scaler = scene.FindComponent<CanvasScaler>())
    scale_ = CanvasScale(screenSize, scaler->referenceResolution, scaler->matchWidthOrHeight);
  const ScreenRect screen{0, 0, screenSize.x, screenSize.y};
  for (std::size_t i = 0; i < scene.rootCount(); ++i) {
    GameObject& root = scene.root(i);
    if (root.activeInHierarchy() && root.GetComponent<UiRect>())
      Walk(root, screen);
  }
}

void UiLayout::Walk(GameObject& object, const ScreenRect& parent) {
  ScreenRect rect = parent;
  const UiRect* ui = object.GetComponent<UiRect>();
  // A canvas root fills the screen whatever its size says.
  if (ui && object.parent()) {
    const Vector2 size = ui->size * scale_;
    // In a parent 1080 wide at x 0, at scale 1, an element 100 wide with anchor and pivot 0.5 gets
    // ax 540 and starts at 490.
    const float ax = parent.x + parent.w * ui->anchor.x + ui->offset.x * scale_;
    const float ay = parent.y + parent.h * ui->anchor.y + ui->offset.y * scale_;
    rect = {ax - size.x * ui->pivot.x, ay - size.y * ui->pivot.y, size.x, size.y};
  }
  // Stores a position, not a pointer, since elements_ may move its storage as the walk goes on.
  index_[&object] = elements_.size();
  elements_.push_back({&object, rect});
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    GameObject& child = object.child(i);
    if (child.activeInHierarchy())
      Walk(child, rect);
  }
}

// The returned pointer holds only until the next Compute.
const ScreenRect* UiLayout::RectOf(const GameObject* object) const {
  auto it = index_.find(object);
  return it == index_.end() ? nullptr : &elements_[it->second].rect;
}

}  // namespace eggfall
