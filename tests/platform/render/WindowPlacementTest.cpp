// The window's size and place on the screen it opens on: 9:16, whole on the
// screen with room for a title bar, centred, never larger than asked.
#include <gtest/gtest.h>

#include <utility>

#include "platform/render/desktop/DesktopBackend.h"

namespace eggfall {
namespace {

TEST(WindowPlacementTest, FitsTheScreenAtNineBySixteenAndCentres) {
  struct Case {
    unsigned screenW, screenH;
    unsigned wantW, wantH;
  };
  const Case cases[] = {
      {1920, 1080, 540, 960},  // full size fits with room to spare
      {1280, 1024, 513, 912},  // the 1280 x 1024 office screen
      {1366, 768, 369, 656},   // a small laptop
      {2560, 1600, 540, 960},  // never larger than asked
      {400, 2000, 360, 640},   // a narrow screen limits by width
  };
  for (const Case& c : cases) {
    auto p = DesktopBackend::FitToScreen(540, 960, c.screenW, c.screenH);
    SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
    EXPECT_EQ(p.width * 16, p.height * 9) << "not 9:16";
    EXPECT_LE(p.width, 540u);
    EXPECT_LE(p.height + 100, c.screenH) << "no room for a title bar";
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + static_cast<int>(p.width), static_cast<int>(c.screenW));
    EXPECT_LE(p.y + static_cast<int>(p.height), static_cast<int>(c.screenH));
    EXPECT_NEAR(p.x * 2 + static_cast<int>(p.width), static_cast<int>(c.screenW), 1) << "centred";
    EXPECT_NEAR(p.y * 2 + static_cast<int>(p.height), static_cast<int>(c.screenH), 1) << "centred";
  }
}

TEST(WindowPlacementTest, ATinyScreenGetsTheSmallestWindowStill) {
  for (const auto& [w, h] : {std::pair{1024u, 600u}, std::pair{320u, 480u}}) {
    auto p = DesktopBackend::FitToScreen(540, 960, w, h);
    EXPECT_EQ(p.width, DesktopBackend::kSmallestWidth) << w << "x" << h;
    EXPECT_EQ(p.height, DesktopBackend::kSmallestHeight) << w << "x" << h;
  }
}

TEST(WindowPlacementTest, AnUnknownScreenKeepsTheAskedSize) {
  auto p = DesktopBackend::FitToScreen(540, 960, 0, 0);
  EXPECT_EQ(p.width, 540u);
  EXPECT_EQ(p.height, 960u);
}

}  // namespace
}  // namespace eggfall
