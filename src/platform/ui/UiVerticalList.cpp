/*
 * Lays out a list by overwriting the anchor, pivot, offset and size of its rows on every late
 * frame, so values set there by other code do not last.
 */
#include "platform/ui/UiVerticalList.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

void UiVerticalList::OnLateFrame() {
  const UiRect* box = gameObject().GetComponent<UiRect>();
  if (!box)
    return;
  std::vector<UiRect*> rows;
  for (std::size_t i = 0; i < gameObject().childCount(); ++i) {
    GameObject& child = gameObject().child(i);
    if (!child.activeSelf() || child.destroyRequested())
      continue;
    if (UiRect* rect = child.GetComponent<UiRect>())
      rows.push_back(rect);
  }
  if (rows.empty())
    return;
  float height = rowHeight;
  const float n = static_cast<float>(rows.size());
  // Ten rows of 90 with gaps of 6 need 954; in a box 500 high each shrinks to (500 - 54) / 10 =
  // 44.6. The floor of 1 keeps the height positive when the gaps alone fill the box.
  if (n * height + (n - 1) * spacing > box->size.y)
    height = std::max(1.0f, (box->size.y - (n - 1) * spacing) / n);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    UiRect& r = *rows[i];
    r.anchor = {0.5f, 1};
    r.pivot = {0.5f, 1};
    r.offset = {0, -static_cast<float>(i) * (height + spacing)};
    r.size = {box->size.x, height};
  }
}

}  // namespace eggfall
