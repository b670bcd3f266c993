#pragma once

#include "platform/core/Component.h"

namespace eggfall {

/// Stacks the active children of its object from the top of its rectangle
/// down, in child order: each child is as wide as the list and `rowHeight`
/// tall, `spacing` apart. When they would not fit, rows shrink until they
/// do (a page of rows is never cut off). Placed after the frame's work, so
/// rows added during a frame are in place when it is drawn.
class UiVerticalList final : public ComponentBase<UiVerticalList> {
 public:
  float rowHeight = 90;
  float spacing = 6;

 private:
  void OnLateFrame() override;
};

}  // namespace eggfall
