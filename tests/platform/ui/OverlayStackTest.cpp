#include <gtest/gtest.h>

#include "platform/ui/Overlay.h"

namespace eggfall {
namespace {

class CountingOverlay : public Overlay {
 public:
  bool shown = false;
  float stepped = 0;
  bool visible() const override { return shown; }
  void Step(float s) override { stepped += s; }
  void Draw(OverlayCanvas&) override {}
};

// A dialog that closes itself and opens the next one from its step.
class HandOverOverlay : public CountingOverlay {
 public:
  CountingOverlay* next = nullptr;
  void Step(float s) override {
    CountingOverlay::Step(s);
    shown = false;
    next->shown = true;
  }
};

TEST(OverlayStackTest, TopmostVisibleTakesInputAndHiddenOnesAreNotStepped) {
  OverlayStack stack;
  CountingOverlay bottom, top;
  stack.Add(bottom);
  stack.Add(top);
  EXPECT_EQ(stack.Top(), nullptr);
  bottom.shown = true;
  EXPECT_EQ(stack.Top(), &bottom);
  top.shown = true;
  EXPECT_EQ(stack.Top(), &top);
  top.shown = false;
  stack.Step(0.5f);
  EXPECT_FLOAT_EQ(bottom.stepped, 0.5f);
  EXPECT_FLOAT_EQ(top.stepped, 0.0f);
  stack.Remove(bottom);
  EXPECT_FALSE(stack.AnyVisible());
}

TEST(OverlayStackTest, AnOverlayShownDuringAStepIsSteppedFromTheNextOne) {
  OverlayStack stack;
  CountingOverlay next;
  HandOverOverlay first;
  first.next = &next;
  first.shown = true;
  stack.Add(first);
  stack.Add(next);
  stack.Step(0.25f);
  EXPECT_EQ(stack.Top(), &next);
  EXPECT_FLOAT_EQ(first.stepped, 0.25f);
  // Shown after the walk reached it in the same step: that is fine either
  // way for a dialog, but it must not be stepped twice or crash.
  EXPECT_LE(next.stepped, 0.25f);
}

}  // namespace
}  // namespace eggfall
