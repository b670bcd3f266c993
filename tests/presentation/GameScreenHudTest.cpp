// The game screen's top as a player sees it during a run: the score, the
// pause control, the hearts, the combo and its bar stay readable while an
// event is announced and runs, and the falling objects come into view
// below the band that holds the score and the hearts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/TextGeometry.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/SfmlRenderer.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"
#include "support/ScreensScene.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string Describe(const ScreenRect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.w) +
         " x " + std::to_string(r.h);
}

struct GameScreenHudTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
  SceneRefs refs;
  std::unique_ptr<Scene> scene;

  void SetUp() override {
    scene = test::MakeScreensScene(world, record, refs);
    world.Run(*scene, 1);
    refs.gameManager->StartGame();
    world.Run(*scene, 200);  // past the start countdown
  }
  GameObject& Find(GameObject* under, const char* name) {
    GameObject* found = under ? under->FindDescendant(name) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  GameObject& Game() { return *refs.uiManager->gameUI; }

  // Where a label's characters are drawn this frame (text effect included),
  // in screen pixels.
  static ScreenRect DrawnText(const UiLayout& layout, GameObject& label) {
    auto* geometry = label.GetComponent<TextGeometry>();
    const ScreenRect* rect = layout.RectOf(&label);
    if (!geometry || !rect)
      return {};
    geometry->EnsureBuilt();
    const auto& v = geometry->drawnVertices();
    if (v.empty())
      return {};
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (const Vector3& p : v) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const float k = layout.scale();
    const Vector2 c = rect->center();
    return {c.x + x0 * k, c.y + y0 * k, (x1 - x0) * k, (y1 - y0) * k};
  }
};

TEST_F(GameScreenHudTest, AnnouncementsAndTheEventBarLeaveTheHudClear) {
  Spawner& spawner = *refs.spawner;
  // The largest combo look (size 80, ripple 50) under an announcement and
  // the running event's bar at once: the worst case of the screen's top.
  refs.gameManager->comboMeter = 25;
  refs.gameManager->comboCounter = 0;
  spawner.eventNameText->text = "Bomb Strike!";
  spawner.eventBarText->text = "Bomb Strike!";
  spawner.eventCountdown->SetActive(true);
  spawner.eventBar->SetActive(true);
  spawner.bombStrikeEffect->SetActive(true);
  GameObject& combo = refs.uiManager->gameUI_ComboText->gameObject();
  for (const Vector2 screen : {Vector2{540, 960}, Vector2{270, 480}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + " x " +
                 std::to_string(static_cast<int>(screen.y)));
    // A ripple's whole swing: its phase runs with the frame time.
    for (int frame = 0; frame < 200; frame += 5) {
      world.Run(*scene, 5);
      refs.gameManager->comboMeter = 25;
      // The countdown hides itself after its three seconds; it is held up.
      spawner.eventCountdown->SetActive(true);
      spawner.eventBar->SetActive(true);
      UiLayout layout;
      layout.Compute(*scene, screen);
      const ScreenRect comboInk = DrawnText(layout, combo);
      ASSERT_GT(comboInk.h, 0);
      const std::vector<std::pair<const char*, ScreenRect>> hud = {
          {"score", *layout.RectOf(&Find(&Game(), "Score"))},
          {"hearts", *layout.RectOf(&Find(&Game(), "Hearts"))},
          {"pause", *layout.RectOf(&Find(&Game(), "PauseButton"))},
          {"combo", comboInk},
          {"combo bar", *layout.RectOf(&Find(&Game(), "ComboBar"))}};
      const std::vector<std::pair<const char*, ScreenRect>> event = {
          {"event bar", *layout.RectOf(spawner.eventBar)},
          {"announced name", DrawnText(layout, spawner.eventNameText->gameObject())},
          {"seconds",
           *layout.RectOf(
               &spawner.eventCountdown->GetComponentInChildren<UiText>(true)->gameObject())}};
      for (const auto& [what, r] : hud)
        for (const auto& [by, e] : event)
          ASSERT_FALSE(Overlap(r, e)) << by << " " << Describe(e) << " covers the " << what << " "
                                      << Describe(r) << " at frame " << frame;
    }
  }
}

TEST_F(GameScreenHudTest, FallingObjectsPassBehindTheScoreAndTheHearts) {
  // The window's pictures need a display; the suite runs under Xvfb.
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under Xvfb (scripts/test.sh)";
  AssetRegistry assets{std::string(EGGFALL_SOURCE_DIR) + "/assets", world.log, true};
  SfmlRenderer renderer(assets, nullptr);
  const Vector2 size{270, 480};
  UiLayout layout;
  layout.Compute(*scene, size);
  const ScreenRect hearts = *layout.RectOf(&Find(&Game(), "Hearts"));
  const ScreenRect score = *layout.RectOf(&Find(&Game(), "Score"));
  const Camera& camera = *refs.mainCamera;
  auto draw = [&] {
    sf::RenderTexture target;
    EXPECT_TRUE(target.create(static_cast<unsigned>(size.x), static_cast<unsigned>(size.y)));
    renderer.DrawWorld(*scene, target, size);
    renderer.DrawUi(layout, target, size.y);
    target.display();
    return target.getTexture().copyToImage();
  };
  const sf::Image clear = draw();

  // Large eggs, held still, over the middle of the hearts and of the score.
  std::vector<GameObject*> eggs;
  for (const ScreenRect& r : {hearts, score}) {
    world.device.SetScreenSize(size);
    const Vector3 at = camera.ScreenToWorldPoint(r.center());
    GameObject& egg = scene->Instantiate(*refs.spawner->eggPrefab, {at.x, at.y, 0}, 0);
    egg.SetActive(true);
    egg.transform().SetLocalScale({3, 3, 1});
    eggs.push_back(&egg);
  }
  const sf::Image crossed = draw();
  for (const auto& [what, r] : {std::pair{"hearts", hearts}, std::pair{"score", score}}) {
    int changed = 0;
    for (int y = static_cast<int>(size.y - r.y - r.h); y < static_cast<int>(size.y - r.y); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
        changed += clear.getPixel(x, y) != crossed.getPixel(x, y);
    EXPECT_EQ(changed, 0) << "an egg shows in the rectangle of the " << what;
  }
  // The same eggs lower down are seen: the comparison can tell.
  for (GameObject* egg : eggs)
    egg->transform().SetPosition({0, 0, 0});
  EXPECT_NE(draw().getPixel(static_cast<unsigned>(size.x / 2), static_cast<unsigned>(size.y / 2)),
            clear.getPixel(static_cast<unsigned>(size.x / 2), static_cast<unsigned>(size.y / 2)));
  EXPECT_TRUE(assets.failures().empty()) << *assets.failures().begin();
}

}  // namespace
}  // namespace eggfall
