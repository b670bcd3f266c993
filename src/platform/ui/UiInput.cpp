/*
 * Turns pointer edges into button clicks using the rectangles of a computed layout. A press stores
 * its target in pressed_, which outlives the frame, and the release tests the pointer against that
 * target's current rectangle.
 */
#include "platform/ui/UiInput.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

namespace {
GameObject* TopButtonAt(const UiLayout& layout, Vector2 at) {
  const auto& elements = layout.elements();
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (!it->rect.Contains(at))
      continue;
    // A live button that is not interactable still ends the search, so it shields whatever lies
    // beneath it.
    const UiButton* button = it->object->GetComponent<UiButton>();
    if (button && button->isActiveAndEnabled())
      return button->interactable ? it->object : nullptr;
    // A full-screen overlay's backdrop swallows the press: what is under a
    // dialog cannot be pressed through it.
    if (it->object->GetComponent<UiImage>() && it->object->parent() &&
        it->object->parent()->parent() == nullptr)
      return nullptr;
  }
  return nullptr;
}
}  // namespace

void UiInput::Update(const Pointer& pointer, const UiLayout& layout) {
  // The press comes before the release, so a tap that starts and ends within one frame still
  // clicks.
  if (pointer.pressedThisFrame())
    pressed_ = TopButtonAt(layout, pointer.position());
  if (pointer.releasedThisFrame() && pressed_) {
    GameObject* target = pressed_;
    pressed_ = nullptr;
    // The lookup goes by address, so a target no longer laid out is dropped without being
    // dereferenced.
    if (layout.RectOf(target) && layout.RectOf(target)->Contains(pointer.position()))
      if (UiButton* button = target->GetComponent<UiButton>())
        button->Click();
  }
}

void UiInput::Update(const Pointer& pointer, UiLayout& layout, const Scene& scene,
                     Vector2 screenSize) {
  if (!pointer.pressedThisFrame() && !pointer.releasedThisFrame())
    return;
  layout.Compute(scene, screenSize);
  Update(pointer, layout);
}

}  // namespace eggfall
