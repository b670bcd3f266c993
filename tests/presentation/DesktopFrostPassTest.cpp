// The frost overlay drawn for real through the frost shader on an offscreen
// target: at blend 0 the frame comes through untouched, at full frost every
// pixel is iced over, and at the Frozen Eggs level only part of the frame is.
// The game's pass runs the shader only over the cells where the frost can
// show; its picture must match the shader run over the whole frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Shader.hpp>
#include <SFML/Graphics/Sprite.hpp>

#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/FrostPass.h"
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

  struct Pass {
    sf::Image out;
    bool shaded = false;
    float share = 0;  // of the frame the shader ran over
  };

  Pass Run(const FrostEffect& frost, bool wholeFrame) {
    FrostSettings settings;
    settings.blendAmount = frost.BlendAmount();
    settings.edgeSharpness = frost.EdgeSharpness;
    settings.seeThroughness = frost.seethroughness;
    settings.distortion = frost.distortion;
    sf::RenderTexture& destination = *destinationTarget;
    FrostPass pass(assets);
    pass.SetAlwaysOn(true);  // through the shader even at 0
    pass.SetWholeFrame(wholeFrame);
    destination.clear(sf::Color::Magenta);
    pass.Draw(sourceTarget->getTexture(), destination, &settings);
    destination.display();
    return {destination.getTexture().copyToImage(), pass.shaded(), pass.shadedShare()};
  }

  // Fraction of pixels of `out` that differ from `reference` by more than
  // `tolerance` in any channel.
  static double Differing(const sf::Image& out, const sf::Image& reference, int tolerance = 0) {
    std::size_t differing = 0;
    const auto size = out.getSize();
    for (unsigned y = 0; y < size.y; ++y)
      for (unsigned x = 0; x < size.x; ++x) {
        const sf::Color a = out.getPixel(x, y), b = reference.getPixel(x, y);
        differing += std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
                     std::abs(a.b - b.b) > tolerance || std::abs(a.a - b.a) > tolerance;
      }
    return static_cast<double>(differing) / (size.x * size.y);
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
    const Pass whole = Run(frost, true);
    EXPECT_TRUE(whole.shaded) << "the pass went through the frost shader";
    const double changed = Differing(whole.out, rendered);
    EXPECT_GE(changed, c.atLeast) << c.frostAmount << " " << c.minFrost << " " << c.maxFrost;
    EXPECT_LE(changed, c.atMost) << c.frostAmount << " " << c.minFrost << " " << c.maxFrost;
    // The shader over the iced cells only: the same picture (a sample may
    // round one step apart), and never more of the frame than needs it.
    const Pass cells = Run(frost, false);
    EXPECT_EQ(Differing(cells.out, whole.out, 1), 0.0)
        << c.frostAmount << " " << c.minFrost << " " << c.maxFrost;
    if (c.atMost == 0)
      EXPECT_EQ(cells.share, 0) << "nothing to ice, no shader";
    else if (c.atLeast == 1)
      EXPECT_EQ(cells.share, 1) << "iced everywhere, the shader everywhere";
    else
      EXPECT_LT(cells.share, 0.9) << "the Frozen Eggs level leaves most of the frame to the copy";
  }
  EXPECT_TRUE(assets.failures().empty()) << *assets.failures().begin();
}

// The pass draws what the shader as written draws with the asset pictures
// as loaded, mipmaps and all, over the whole frame: on a frame smaller than
// the frost picture (which samples its smaller copies) and on one larger
// (where the pass stretches it without them).
TEST_F(DesktopFrostPassTest, MatchesTheShaderAsWrittenAtEverySize) {
  struct Case {
    unsigned width, height;
    float blend;
  };
  const Case cases[] = {
      {135, 240, 0.3f}, {135, 240, 1}, {400, 712, 0.3f}, {400, 712, 1}, {513, 912, 0.6f},
  };
  for (const Case& c : cases) {
    sf::RenderTexture source, reference, destination;
    ASSERT_TRUE(source.create(c.width, c.height));
    ASSERT_TRUE(reference.create(c.width, c.height));
    ASSERT_TRUE(destination.create(c.width, c.height));
    source.setSmooth(true);
    // Stripes and a block: sharp edges for the distortion to bend.
    source.clear(sf::Color(20, 30, 90));
    for (unsigned x = 0; x < c.width; x += 16) {
      sf::RectangleShape stripe({5, static_cast<float>(c.height)});
      stripe.setPosition(static_cast<float>(x), 0);
      stripe.setFillColor(sf::Color(240, 230, 40));
      source.draw(stripe);
    }
    sf::RectangleShape block({c.width * 0.3f, c.height * 0.25f});
    block.setPosition(c.width * 0.35f, c.height * 0.4f);
    block.setFillColor(sf::Color(220, 40, 30));
    source.draw(block);
    source.display();

    FrostSettings settings;
    settings.blendAmount = c.blend;
    sf::Shader* shader = assets.Shader(settings.shader);
    ASSERT_NE(shader, nullptr);
    shader->setUniform("texture", sf::Shader::CurrentTexture);
    shader->setUniform("_BlendTex", assets.Texture(settings.frost));
    shader->setUniform("_BumpMap", assets.Texture(settings.normals));
    shader->setUniform("_BlendAmount", settings.blendAmount);
    shader->setUniform("_EdgeSharpness", settings.edgeSharpness);
    shader->setUniform("_SeeThroughness", settings.seeThroughness);
    shader->setUniform("_Distortion", settings.distortion);
    sf::RenderStates states(sf::BlendNone);
    states.shader = shader;
    reference.clear(sf::Color::Magenta);
    reference.draw(sf::Sprite(source.getTexture()), states);
    reference.display();
    const sf::Image expected = reference.getTexture().copyToImage();

    FrostPass pass(assets);
    destination.clear(sf::Color::Magenta);
    pass.Draw(source.getTexture(), destination, &settings);
    destination.display();
    EXPECT_TRUE(pass.shaded());
    EXPECT_EQ(Differing(destination.getTexture().copyToImage(), expected, 1), 0.0)
        << c.width << "x" << c.height << " at " << c.blend;
    EXPECT_GT(Differing(expected, source.getTexture().copyToImage()), 0.05) << "frost shows";
  }
  EXPECT_TRUE(assets.failures().empty()) << *assets.failures().begin();
}

}  // namespace
}  // namespace eggfall
