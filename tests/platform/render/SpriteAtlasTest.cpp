// The sprite atlas as the game loads it: every packed sprite's place shows
// exactly its own picture, a sprite the atlas lacks is its own picture, and
// a broken index is logged and falls back to the single pictures instead of
// drawing a wrong part of the atlas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <SFML/Graphics/Image.hpp>

#include "platform/render/desktop/AssetRegistry.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

const std::string kAssets = std::string(EGGFALL_SOURCE_DIR) + "/assets";

struct SpriteAtlasTest : ::testing::Test {
  test::TestWorld world;

  void SetUp() override {
    // Textures need a display; CI runs these under Xvfb.
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no display";
  }
};

TEST_F(SpriteAtlasTest, EveryPackedSpriteShowsItsOwnPicture) {
  AssetRegistry assets(kAssets, world.log, true);
  std::ifstream index(kAssets + "/atlas/sprites.txt");
  ASSERT_TRUE(index) << "no atlas index";
  std::string name;
  int x, y, w, h, packed = 0;
  const sf::Texture* atlas = nullptr;
  sf::Image pixels;
  while (index >> name >> x >> y >> w >> h) {
    ++packed;
    const SpriteRegion region = assets.Region(name);
    if (!atlas) {
      atlas = region.texture;
      pixels = atlas->copyToImage();
    }
    EXPECT_EQ(region.texture, atlas) << name << " is not on the shared atlas texture";
    EXPECT_EQ(region.rect, sf::IntRect(x, y, w, h)) << name;
    sf::Image own;
    ASSERT_TRUE(own.loadFromFile(kAssets + "/sprites/" + name + ".png")) << name;
    ASSERT_EQ(own.getSize(), sf::Vector2u(w, h)) << name;
    int wrong = 0;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px)
        wrong += own.getPixel(px, py) != pixels.getPixel(x + px, y + py);
    EXPECT_EQ(wrong, 0) << name << ": pixels differ from its own picture";
  }
  EXPECT_GT(packed, 10) << "the play field's sprites are packed";
  // The UI's panel is not packed: its own texture, whole.
  const SpriteRegion panel = assets.Region("panel");
  EXPECT_NE(panel.texture, atlas);
  EXPECT_EQ(panel.rect, sf::IntRect(0, 0, 450, 500));
  EXPECT_TRUE(assets.failures().empty()) << *assets.failures().begin();
}

TEST_F(SpriteAtlasTest, BrokenIndexIsLoggedAndSpritesAreTheirOwnPictures) {
  struct Case {
    const char* what;
    const char* index;  // null: no index file
    bool picture;       // the atlas picture is there
    const char* failure;
  };
  const Case cases[] = {
      {"outside the atlas", "egg_white 16 16 128 160\nbomb 2000 16 128 128\n", true,
       "atlas/sprites.txt line 2"},
      {"a field missing", "egg_white 16 16 128\n", true, "atlas/sprites.txt line 1"},
      {"a field too many", "egg_white 16 16 128 160 9\n", true, "atlas/sprites.txt line 1"},
      {"not a number", "egg_white 16 x 128 160\n", true, "atlas/sprites.txt line 1"},
      {"negative", "egg_white -16 16 128 160\n", true, "atlas/sprites.txt line 1"},
      {"empty size", "egg_white 16 16 0 160\n", true, "atlas/sprites.txt line 1"},
      {"named twice", "egg_white 16 16 128 160\n\negg_white 16 16 128 160\n", true,
       "atlas/sprites.txt line 3"},
      {"no picture", "egg_white 16 16 128 160\n", false, "atlas/sprites.png"},
      {"no index", nullptr, true, "atlas/sprites.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sprites");
    std::filesystem::create_directories(dir.path() / "atlas");
    std::filesystem::copy_file(kAssets + "/sprites/egg_white.png",
                               dir.path() / "sprites/egg_white.png");
    if (c.picture)
      std::filesystem::copy_file(kAssets + "/atlas/sprites.png", dir.path() / "atlas/sprites.png");
    if (c.index)
      std::ofstream(dir.path() / "atlas/sprites.txt") << c.index;
    AssetRegistry assets(dir.str(), world.log, true);
    const SpriteRegion egg = assets.Region("egg_white");
    EXPECT_EQ(egg.texture, &assets.Texture("egg_white")) << "its own picture";
    EXPECT_EQ(egg.rect, sf::IntRect(0, 0, 128, 160));
    EXPECT_EQ(assets.failures().count(c.failure), 1u);
  }
}

}  // namespace
}  // namespace eggfall
