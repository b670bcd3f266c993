// The per-character text animation on the font-free layout: SWING ripples
// visible characters only, WOBBLE moves every character as one, and a
// paused game holds the text still.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Scene.h"
#include "platform/render/TextGeometry.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/TextEffect.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// The scene holds the label and its components, and the raw pointers are shortcuts that are good
// only while it lives. Since members are destroyed in reverse order, the scene goes before the
// world it was made in.
struct TextEffectTest : ::testing::Test {
  test::TestWorld world;
  std::unique_ptr<Scene> scene;
  UiText* text = nullptr;
  TextGeometry* geometry = nullptr;
  TextEffect* effect = nullptr;

  void SetUp() override {
    scene = world.MakeScene([&](Scene& s) {
      GameObject& o = s.CreateObject("Label");
      o.AddComponent<UiRect>().size = {600, 100};
      text = &o.AddComponent<UiText>();
      text->text = "a b";
      text->fontSize = 50;
      geometry = &o.AddComponent<TextGeometry>();
      effect = &o.AddComponent<TextEffect>();
    });
  }
  // The label's mesh as laid out, before any effect.
  std::vector<Vector3> Rest() {
    // The rebuild drops whatever an effect drew before. The vertices come back as a copy, so a
    // later Apply cannot change what a test compares against.
    geometry->ForceMeshUpdate();
    return geometry->drawnVertices();
  }
};

TEST_F(TextEffectTest, EffectFindsTheLabelOnItsObject) {
  EXPECT_EQ(effect->textComponent, geometry);
}

TEST_F(TextEffectTest, SwingRipplesVisibleCharactersAndLeavesSpaces) {
  effect->effectType = TextEffect::EffectType::SWING;
  effect->strength = {10, 5};
  const auto rest = Rest();
  ASSERT_EQ(geometry->characterCount(), 3);
  ASSERT_FALSE(geometry->characterInfo(1).isVisible);
  const float t = 0.75f;
  effect->Apply(t);
  const auto& moved = geometry->drawnVertices();
  for (int c = 0; c < 3; ++c) {
    for (int j = 0; j < 4; ++j) {
      // Each character has four vertices in text order, the space included, so in "a b" the space
      // holds vertices 4 to 7.
      const int k = c * 4 + j;
      if (c == 1) {
        EXPECT_EQ(moved[k], rest[k]) << "the space stays";
        continue;
      }
      const float x = rest[k].x;
      // The phase comes from the vertex's own resting x, not from the character's index, so the
      // corners of one letter can move by different amounts. Strength scales the axes separately:
      // up to 10 across and up to 5 in height.
      EXPECT_NEAR(moved[k].x, x + std::sin(x * 0.01f + 2 * t) * 10, 1e-3f);
      EXPECT_NEAR(moved[k].y, rest[k].y + std::cos(x * 0.01f + 2 * t) * 5, 1e-3f);
    }
  }
}

TEST_F(TextEffectTest, WobbleMovesEveryCharacterAsOneSpacesIncluded) {
  effect->effectType = TextEffect::EffectType::WOBBLE;
  effect->strength = {3, 2};
  const auto rest = Rest();
  const float t = 1.25f;
  effect->Apply(t);
  const auto& moved = geometry->drawnVertices();
  for (int c = 0; c < 3; ++c) {
    // The phase uses the character's index with the space counted, and all four corners share one
    // offset. Strength {3, 2} works as a speed here, not a distance, so neither axis strays more
    // than one unit from rest.
    const Vector3 offset{std::sin((t + c) * 3), std::cos((t + c) * 2), 0};
    for (int j = 0; j < 4; ++j) {
      const int k = c * 4 + j;
      EXPECT_NEAR(moved[k].x - rest[k].x, offset.x, 1e-4f) << c;
      EXPECT_NEAR(moved[k].y - rest[k].y, offset.y, 1e-4f) << c;
    }
  }
}

// SWING multiplies its wave by the strength, so zero gives no offset. WOBBLE puts the strength
// inside the wave, so zero gives sin 0 = 0 across and cos 0 = 1 upwards.
TEST_F(TextEffectTest, ZeroStrengthHoldsSwingStillAndWobbleOneUnitUp) {
  effect->strength = {0, 0};
  const auto rest = Rest();
  effect->effectType = TextEffect::EffectType::SWING;
  effect->Apply(2.0f);
  EXPECT_EQ(geometry->drawnVertices(), rest);
  effect->effectType = TextEffect::EffectType::WOBBLE;
  effect->Apply(2.0f);
  for (std::size_t k = 0; k < rest.size(); ++k)
    EXPECT_EQ(geometry->drawnVertices()[k], (rest[k] + Vector3{0, 1, 0}));
}

TEST_F(TextEffectTest, NothingAccumulatesAndAPauseHoldsTheText) {
  effect->effectType = TextEffect::EffectType::SWING;
  effect->strength = {20, 20};
  world.Run(*scene, 30);
  const auto atPause = geometry->drawnVertices();
  // The frames still run at time scale zero but no game time passes, so even an exact comparison
  // has to hold.
  scene->SetTimeScale(0);
  world.Run(*scene, 30);
  EXPECT_EQ(geometry->drawnVertices(), atPause);
  // Applying the same moment twice gives the same picture.
  effect->Apply(1);
  const auto once = geometry->drawnVertices();
  // An Apply that started from the drawn vertices instead of the resting ones would shift the
  // letters a second time here.
  effect->Apply(1);
  EXPECT_EQ(geometry->drawnVertices(), once);
}

TEST_F(TextEffectTest, TextChangesAreLaidOutAfresh) {
  text->text = "x30";
  // The text was changed through its field alone, so this call has to pick it up: three characters
  // at four vertices each make 12.
  geometry->EnsureBuilt();
  EXPECT_EQ(geometry->characterCount(), 3);
  EXPECT_EQ(geometry->drawnVertices().size(), 12u);
  // A mesh of the wrong size is refused, not drawn.
  geometry->UpdateGeometry(std::vector<Vector3>(5), 0);
  EXPECT_TRUE(world.log.Contains(LogLevel::Warning, "refused"));
  EXPECT_EQ(geometry->drawnVertices().size(), 12u);
}

TEST(TextLayoutTest, MalformedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9"), U"a\u00E9");
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  EXPECT_EQ(DecodeUtf8("\xFF"
                       "b"),
            U"\uFFFD"
            "b");
  // A three-byte sequence cut off after two bytes gives one replacement character for each byte,
  // not one for the whole.
  EXPECT_EQ(DecodeUtf8("\xE2\x82"), U"\uFFFD\uFFFD");
  std::vector<GlyphQuad> quads;
  TextLayout().Layout("\xC3", 40, UiText::Align::Left, {100, 50}, quads);
  EXPECT_EQ(quads.size(), 1u);
}

}  // namespace
}  // namespace eggfall
