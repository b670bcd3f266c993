// Names and sentences in their boxes, laid out with the game's real fonts
// as the window draws them (at the 540 x 960 window and at the smallest one
// the game opens): a long name is cut short with an ellipsis at a readable
// size and stays in its column, a sentence goes onto two lines rather than
// past its card, and names in other scripts are drawn by a font that has
// their characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/GameData.h"
#include "platform/core/GameObject.h"
#include "platform/render/TextGeometry.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/DesktopBackend.h"
#include "platform/render/desktop/FontChain.h"
#include "platform/render/desktop/SfmlTextLayout.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/UI_Manager.h"
#include "server/LeaderboardManager.h"
#include "support/ScreensScene.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Glyph quads' horizontal extent, in the label's own pixels.
struct Ink {
  float left = 0, right = 0;
  bool any = false;
};
Ink InkOf(const std::vector<GlyphQuad>& glyphs) {
  Ink ink;
  for (const GlyphQuad& g : glyphs) {
    if (!g.visible)
      continue;
    ink.left = ink.any ? std::min(ink.left, g.min.x) : g.min.x;
    ink.right = ink.any ? std::max(ink.right, g.max.x) : g.max.x;
    ink.any = true;
  }
  return ink;
}

const char* const kNames[] = {
    "Maximiliana Wolfeschlegelsteiner",  // 32 characters
    "Bartholomew Fitzgera",              // 20
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",  // 32 of the widest letter
    "\u674e\u5c0f\u9f8d \U0001F95A\U0001F525",
    "Ada",
};

struct TextsFitTest : ::testing::Test {
  test::TestWorld world;
  std::unique_ptr<AssetRegistry> assets;
  std::unique_ptr<SfmlTextLayout> text;
  GameData record = GameData::ProjectDefaults();
  SceneRefs refs;
  std::unique_ptr<Scene> scene;

  void SetUp() override {
    // The fonts' glyph pages need a display; the suite runs under Xvfb.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb (scripts/test.sh)";
    assets = std::make_unique<AssetRegistry>(std::string(EGGFALL_SOURCE_DIR) + "/assets", world.log,
                                             true);
    ASSERT_NE(assets->Fonts(), nullptr);
    text = std::make_unique<SfmlTextLayout>(*assets->Fonts());
    world.services.textLayout = text.get();
    scene = test::MakeScreensScene(world, record, refs);
    world.Run(*scene, 1);
  }

  // The window sizes every text must hold at: screen pixels per reference
  // pixel (the canvas is 1080 x 1920).
  static std::vector<std::pair<std::string, float>> Windows() {
    return {{"540 x 960", 540.0f / 1080},
            {"smallest", static_cast<float>(DesktopBackend::kSmallestWidth) / 1080}};
  }

  // Lays `label` out as the window would draw it (a label without glyph
  // geometry of its own is given one: the same layout the window makes).
  static TextGeometry& Laid(UiText& label) {
    auto* geometry = label.gameObject().GetComponent<TextGeometry>();
    if (!geometry)
      geometry = &label.gameObject().AddComponent<TextGeometry>();
    geometry->ForceMeshUpdate();
    return *geometry;
  }
  static std::u32string Shown(const TextGeometry& g) {
    std::u32string s;
    for (const GlyphQuad& q : g.glyphs())
      s += q.codepoint;
    return s;
  }
  static float Width(GameObject& o) { return o.GetComponent<UiRect>()->size.x; }
  static float Centre(GameObject& o) { return o.GetComponent<UiRect>()->offset.x; }
};

TEST_F(TextsFitTest, LeaderboardNamesStayInTheirColumnAtAReadableSize) {
  GameObject& row = scene->Instantiate(
      *refs.leaderboardPanel->GetComponent<LeaderboardManager>()->lbUserPrefab, {0, 0, 0}, 0);
  UiText& name = *row.FindChild("name")->GetComponent<UiText>();
  UiText& score = *row.FindChild("score")->GetComponent<UiText>();
  GameObject& pic = *row.FindChild("pic");
  for (const auto& [window, scale] : Windows()) {
    text->SetPixelScale(scale);
    for (const char* who : kNames)
      for (float size : {36.0f, 42.0f}) {  // other rows and the player's own
        SCOPED_TRACE(std::string(who) + " at " + std::to_string(size) + ", " + window);
        name.text = who;
        name.fontSize = size;
        score.text = "2147483647";
        const TextGeometry& laid = Laid(name);
        const Ink ink = InkOf(laid.glyphs());
        ASSERT_TRUE(ink.any);
        // The name's column: from after the picture to the score's column.
        const float box = Width(name.gameObject());
        EXPECT_GE(ink.left, -box / 2 - 0.5f);
        EXPECT_LE(ink.right, box / 2 + 0.5f);
        // Its column leaves the picture and the score alone, whose ink stays
        // in its own column too.
        const float nameLeft = Centre(name.gameObject()) - box / 2;
        const float nameRight = Centre(name.gameObject()) + box / 2;
        EXPECT_GE(nameLeft, Centre(pic) + Width(pic) / 2);
        const Ink scoreInk = InkOf(Laid(score).glyphs());
        const float scoreCentre = row.GetComponent<UiRect>()->size.x + Centre(score.gameObject());
        EXPECT_GE(scoreCentre + scoreInk.left, nameRight - 0.5f);
        EXPECT_GE(scoreInk.left, -Width(score.gameObject()) / 2 - 0.5f);
        // Readable: never below the row's smallest name size.
        EXPECT_GE(laid.drawnFontSize(), 28.0f);
        const std::u32string shown = Shown(laid);
        if (std::string(who).size() >= 30) {
          EXPECT_EQ(shown.back(), U'\u2026') << "a long name says it is cut";
        }
        if (std::string(who) == "Ada") {
          EXPECT_EQ(shown, U"Ada");
        }
      }
  }
}

TEST_F(TextsFitTest, TheMainScreensNameButtonShowsALongNameCutShortNotTiny) {
  GameObject* button = refs.uiManager->mainUI->FindDescendant("SocialSignInButton");
  ASSERT_NE(button, nullptr);
  UiText& caption = *button->FindChild("Caption")->GetComponent<UiText>();
  for (const auto& [window, scale] : Windows()) {
    text->SetPixelScale(scale);
    for (const char* who : kNames) {
      SCOPED_TRACE(std::string(who) + ", " + window);
      caption.text = who;
      const TextGeometry& laid = Laid(caption);
      const Ink ink = InkOf(laid.glyphs());
      const float box = Width(caption.gameObject());
      EXPECT_GE(ink.left, -box / 2 - 0.5f);
      EXPECT_LE(ink.right, box / 2 + 0.5f);
      // The button is 120 high; its caption reads at 36 at the least.
      EXPECT_GE(laid.drawnFontSize(), 36.0f);
    }
  }
}

TEST_F(TextsFitTest, TheNoServerSentenceFitsItsCardOnTwoLines) {
  GameObject& panel = *refs.leaderboardPanel;
  UiText& status = *panel.FindChild("Status")->GetComponent<UiText>();
  for (const auto& [window, scale] : Windows()) {
    SCOPED_TRACE(window);
    text->SetPixelScale(scale);
    status.text = LeaderboardManager::kUnavailableText;
    const TextGeometry& laid = Laid(status);
    const Ink ink = InkOf(laid.glyphs());
    const float box = Width(status.gameObject());
    ASSERT_LE(box, Width(panel));
    EXPECT_GE(ink.left, -box / 2 - 0.5f);
    EXPECT_LE(ink.right, box / 2 + 0.5f);
    EXPECT_GE(laid.drawnFontSize(), 34.0f);
    // Every word is there, on two lines.
    std::u32string shown = Shown(laid);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), U'\n'), 1);
    std::replace(shown.begin(), shown.end(), U'\n', U' ');
    EXPECT_EQ(shown, DecodeUtf8(LeaderboardManager::kUnavailableText));
  }
}

TEST_F(TextsFitTest, CharactersTheGamesFontLacksAreDrawnByAFontThatHasThem) {
  const FontChain& fonts = *assets->Fonts();
  ASSERT_GE(fonts.size(), 3u) << "the fallback fonts of fonts-droid-fallback and fonts-symbola";
  UiText& label = *refs.uiManager->gameUI_ScoreText;
  label.text = "Li \u674e \U0001F95A\U0001F525 \u2605";
  const TextGeometry& laid = Laid(label);
  for (const GlyphQuad& g : laid.glyphs()) {
    if (g.codepoint == U' ')
      continue;
    SCOPED_TRACE(static_cast<unsigned>(g.codepoint));
    EXPECT_TRUE(g.visible);
    EXPECT_TRUE(fonts.Covers(g.font, g.codepoint)) << "drawn by font " << int(g.font);
    EXPECT_GT(g.uvWidth, 0) << "a glyph of its own on the font's page";
  }
  // Latin stays in the game's own font.
  EXPECT_EQ(laid.glyphs()[0].font, 0);
  EXPECT_NE(laid.glyphs()[3].font, 0);
  EXPECT_TRUE(assets->failures().empty()) << *assets->failures().begin();
}

}  // namespace
}  // namespace eggfall
