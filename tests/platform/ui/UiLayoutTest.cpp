// Where UI elements land on screens of other sizes, and how presses become
// clicks.
#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

TEST(UiLayoutScaleTest, MatchFactorBlendsWidthAndHeight) {
  struct Case {
    Vector2 screen;
    float match, scale;
  };
  // The blend is a geometric mean, not an average: 540 x 1920 has ratios 0.5 and 1, and at match
  // 0.5 gives the square root of 0.5, 0.7071, where an average would give 0.75. With match 0 only
  // the width counts, with match 1 only the height: 2400 / 1920 is 1.25.
  const Case cases[] = {
      {{540, 960}, 0, 0.5f},    {{540, 960}, 1, 0.5f},        {{1080, 2400}, 0, 1.0f},
      {{1080, 2400}, 1, 1.25f}, {{540, 1920}, 0.5f, 0.7071f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(UiLayout::CanvasScale(c.screen, {1080, 1920}, c.match), c.scale, 1e-3f)
        << c.screen.x << "x" << c.screen.y << " match " << c.match;
  // A screen without a size gives scale 1 rather than 0.
  EXPECT_EQ(UiLayout::CanvasScale({0, 0}, {1080, 1920}, 0), 1);
}

struct UiInputTest : ::testing::Test {
  test::TestWorld world;
  std::unique_ptr<Scene> scene;
  GameObject* buttonObject = nullptr;
  UiButton* button = nullptr;
  int clicks = 0;
  UiLayout layout;
  UiInput input;

  void SetUp() override {
    world.device.SetScreenSize({540, 960});
    scene = world.MakeScene([&](Scene& s) {
      GameObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<UiRect>();
      canvas.AddComponent<CanvasScaler>();
      GameObject& b = s.CreateObject("Button", &canvas);
      auto& rect = b.AddComponent<UiRect>();
      rect.anchor = {1, 1};
      rect.pivot = {1, 1};
      rect.offset = {-20, -20};
      rect.size = {200, 100};
      button = &b.AddComponent<UiButton>();
      button->onClick.push_back([this] { ++clicks; });
      buttonObject = &b;
    });
    // The rectangles stay as computed here until the next Compute, so a test that shows or hides
    // objects has to call it again.
    layout.Compute(*scene, {540, 960});
  }
  void Step() {
    // BeginFrame comes first so that presses and releases made since the last step count as this
    // frame's when the input reads them.
    world.pointer.BeginFrame();
    input.Update(world.pointer, layout);
  }
};

TEST_F(UiInputTest, RectangleFollowsAnchorPivotAndScale) {
  const ScreenRect* r = layout.RectOf(buttonObject);
  ASSERT_NE(r, nullptr);
  // At scale 0.5 the offset of 20 becomes 10 and the size 200 x 100 becomes 100 x 50, giving x
  // from 430 to 530 and y from 900 to 950. The presses at (480, 925) in the other tests hit its
  // centre.
  EXPECT_FLOAT_EQ(r->x, 540 - 10 - 100);
  EXPECT_FLOAT_EQ(r->y, 960 - 10 - 50);
  EXPECT_FLOAT_EQ(r->w, 100);
  EXPECT_FLOAT_EQ(r->h, 50);
}

TEST_F(UiInputTest, PressAndReleaseOnTheButtonClicksOnce) {
  world.pointer.Press({480, 925});
  Step();
  EXPECT_EQ(clicks, 0) << "a click is a release";
  world.pointer.Release();
  Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, SlidingOffCancelsAndGreyedButtonsIgnorePresses) {
  world.pointer.Press({480, 925});
  Step();
  // The move and the release fall in the same step, so the click has to be judged by where the
  // pointer is let go.
  world.pointer.MoveTo({100, 100});
  world.pointer.Release();
  Step();
  EXPECT_EQ(clicks, 0);
  button->interactable = false;
  world.pointer.Press({480, 925});
  Step();
  world.pointer.Release();
  Step();
  EXPECT_EQ(clicks, 0);
  button->interactable = true;
  buttonObject->SetActive(false);
  layout.Compute(*scene, {540, 960});
  world.pointer.Press({480, 925});
  Step();
  world.pointer.Release();
  Step();
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace eggfall
