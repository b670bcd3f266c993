// The frost overlay drawn for real through the frost shader on an offscreen
// target: at blend 0 the frame comes through untouched, at full frost every
// pixel is iced over, and at the Frozen Eggs level only part of the frame is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Shader.hpp>

#include "platform/render/AssetRegistry.h"
#include "platform/render/FrostPass.h"
#include "playfield/FrostEffect.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

struct DesktopFrostPassTest : ::testing::Test {
  test::TestWorld world;
  AssetRegistry assets{std::string(EGGFALL_SOURCE_DIR) + "/assets", world.log, true};
  // Made only once a display is known to be there.
  std::unique_ptr<sf::RenderTexture> sourceTarget, destinationTarget;
  sf::Image rendered;

  void SetUp() override {
    // SFML's graphics abort without a display; CI runs these under Xvfb.
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no display";
    if (!sf::Shader::isAvailable())
      GTEST_SKIP() << "no shader support on this display";
    sourceTarget = std::make_unique<sf::RenderTexture>();
    destinationTarget = std::make_unique<sf::RenderTexture>();
    sf::RenderTexture& source = *sourceTarget;
    ASSERT_TRUE(source.create(135, 240));
    ASSERT_TRUE(destinationTarget->create(135, 240));
    // A recognisable frame: dark blue with a red block in the middle.
    source.clear(sf::Color(20, 30, 90));
    sf::RectangleShape block({40, 60});
    block.setPosition(47, 90);
    block.setFillColor(sf::Color(220, 40, 30));
    source.draw(block);
    source.display();
    rendered = source.getTexture().copyToImage();
  }

  // Fraction of pixels that differ from the rendered frame after the pass.
  double Changed(const FrostEffect& frost, bool& shaded) {
    FrostSettings settings;
    settings.blendAmount = frost.BlendAmount();
    settings.edgeSharpness = frost.EdgeSharpness;
    settings.seeThroughness = frost.seethroughness;
    settings.distortion = frost.distortion;
    sf::RenderTexture& destination = *destinationTarget;
    FrostPass pass(assets);
    pass.SetAlwaysOn(true);  // through the shader even at 0
    destination.clear(sf::Color::Magenta);
    pass.Draw(sourceTarget->getTexture(), destination, &settings);
    destination.display();
    shaded = pass.shaded();
    const sf::Image out = destination.getTexture().copyToImage();
    std::size_t changed = 0;
    const auto size = out.getSize();
    for (unsigned y = 0; y < size.y; ++y)
      for (unsigned x = 0; x < size.x; ++x)
        changed += out.getPixel(x, y) != rendered.getPixel(x, y);
    return static_cast<double>(changed) / (size.x * size.y);
  }
};

TEST_F(DesktopFrostPassTest, BlendAmountDecidesHowMuchOfTheFrameIsIced) {
  struct Case {
    float frostAmount, minFrost, maxFrost;
    double atLeast, atMost;  // fraction of pixels changed
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0},           // no frost: the frame exactly as rendered
      {-2, 0, 1, 0, 0},          // clamped to 0
      {0.3f, 0, 1, 0.05, 0.95},  // the Frozen Eggs level: edges only
      {1, 0, 1, 1, 1},           // full frost everywhere
      {5, 0, 1, 1, 1},           // clamped to 1
      {0, 1, 1, 1, 1},           // minFrost 1 ices even at FrostAmount 0
      {1, 0, 0, 0, 0},           // maxFrost 0 never ices
  };
  for (const Case& c : cases) {
    FrostEffect frost;
    frost.FrostAmount = c.frostAmount;
    frost.minFrost = c.minFrost;
    frost.maxFrost = c.maxFrost;
    bool shaded = false;
    const double changed = Changed(frost, shaded);
    EXPECT_TRUE(shaded) << "the pass went through the frost shader";
    EXPECT_GE(changed, c.atLeast) << c.frostAmount << " " << c.minFrost << " " << c.maxFrost;
    EXPECT_LE(changed, c.atMost) << c.frostAmount << " " << c.minFrost << " " << c.maxFrost;
  }
  EXPECT_TRUE(assets.failures().empty()) << *assets.failures().begin();
}

}  // namespace
}  // namespace eggfall
