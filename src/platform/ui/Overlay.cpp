/*
 * Keeps plain pointers to the overlays, bottom to top, and finds which visible one comes first for
 * input. The lookups walk the list from its end, so of two that qualify the later added wins; Step
 * and Draw walk it from the start.
 */
#include "platform/ui/Overlay.h"

#include <algorithm>

namespace eggfall {

void OverlayStack::Remove(Overlay& overlay) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), &overlay), overlays_.end());
}

Overlay* OverlayStack::Top() const {
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if ((*it)->visible())
      return *it;
  return nullptr;
}

Overlay* OverlayStack::TopFullWindow() const {
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if ((*it)->visible() && (*it)->fullWindow())
      return *it;
  return nullptr;
}

Overlay* OverlayStack::TopAt(Vector2 at) const {
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if ((*it)->visible() && ((*it)->fullWindow() || (*it)->Contains(at)))
      return *it;
  return nullptr;
}

void OverlayStack::Step(float realSeconds) {
  // A step may hide the overlay or show another; walk a copy of the order.
  const std::vector<Overlay*> order = overlays_;
  // Visibility is asked again at each turn, so an overlay hidden by an earlier step this frame is
  // not stepped.
  for (Overlay* overlay : order)
    if (overlay->visible())
      overlay->Step(realSeconds);
}

void OverlayStack::Draw(OverlayCanvas& canvas) {
  for (Overlay* overlay : overlays_)
    if (overlay->visible())
      overlay->Draw(canvas);
}

}  // namespace eggfall
