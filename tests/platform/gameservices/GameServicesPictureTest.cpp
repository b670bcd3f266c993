// The desktop game services' screens as the window draws them: each one
// covers the whole picture, so nothing of the game's screen behind them
// (its best score, its PLAY control) reads through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>

#include "platform/core/Log.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/SfmlOverlayCanvas.h"
#include "platform/storage/FileSystem.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// A colour none of the screens uses: any pixel left with it shows the game.
const sf::Color kGameBehind(255, 0, 255);

struct GameServicesPictureTest : ::testing::Test {
  Log log;
  test::TempDir dir;
  AssetRegistry assets{std::string(EGGFALL_SOURCE_DIR) + "/assets", log, true};
  GameServicesCatalog catalog;
  std::optional<DesktopGameServices> games;

  void SetUp() override {
    // The window's pictures need a display; the suite runs under Xvfb.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb (scripts/test.sh)";
    log.SetEcho(false);
    log.SetCapture(true);
    catalog.leaderboards = {{"board_high", "High Score"}};
    catalog.achievements = {{"ach_first", "First", "Do a thing", ""},
                            {"ach_second", "Second", "Do more", ""}};
    games.emplace(log, catalog, FileSystem::Join(dir.str(), "gameservices.json"));
    games->InitializeInstance({});
    games->Activate();
  }

  // Pixels of `screen` drawn over a picture of the game's colour that still
  // show that colour.
  int SeeThroughPixels(Overlay& screen, sf::Vector2u size) {
    sf::RenderTexture target;
    EXPECT_TRUE(target.create(size.x, size.y));
    target.clear(kGameBehind);
    SfmlOverlayCanvas canvas(target, assets, assets.Fonts(),
                             {static_cast<float>(size.x), static_cast<float>(size.y)});
    screen.Draw(canvas);
    target.display();
    const sf::Image picture = target.getTexture().copyToImage();
    int count = 0;
    for (unsigned y = 0; y < size.y; ++y)
      for (unsigned x = 0; x < size.x; ++x) {
        const sf::Color c = picture.getPixel(x, y);
        // Blended over the game, a see-through pixel keeps much of its red
        // and blue and little green.
        if (c.r > 60 && c.b > 60 && c.g + 40 < c.r && c.g + 40 < c.b)
          ++count;
      }
    return count;
  }
};

TEST_F(GameServicesPictureTest, EveryScreenCoversTheGameAtEveryWindowSize) {
  for (const sf::Vector2u size : {sf::Vector2u{540, 960}, sf::Vector2u{270, 480}}) {
    SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
    games->Authenticate({});
    EXPECT_EQ(SeeThroughPixels(games->signInScreen(), size), 0) << "sign-in";
    games->signInScreen().Hide();
    games->signInScreen().Open("Ada", true);
    EXPECT_EQ(SeeThroughPixels(games->signInScreen(), size), 0) << "account";
    games->signInScreen().Hide();
    games->leaderboardScreen().Open();
    EXPECT_EQ(SeeThroughPixels(games->leaderboardScreen(), size), 0) << "leaderboard";
    games->achievementsScreen().Open();
    EXPECT_EQ(SeeThroughPixels(games->achievementsScreen(), size), 0) << "achievements";
  }
}

}  // namespace
}  // namespace eggfall
