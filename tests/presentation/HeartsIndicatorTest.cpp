// The hearts on the real game screen follow the run's health: full hearts
// for the health left, a lost heart pops before it shows empty, and health
// given back (a continue, a new run) refills them without a pop.
#include <gtest/gtest.h>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/HeartsIndicator.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "scene/ScreenParts.h"
#include "support/ScreensScene.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

struct HeartsIndicatorTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
  SceneRefs refs;
  std::unique_ptr<Scene> scene;
  GameManager* game = nullptr;
  HeartsIndicator* hearts = nullptr;

  void SetUp() override {
    scene = test::MakeScreensScene(world, record, refs);
    game = refs.gameManager;
    world.Run(*scene, 1);
    game->StartGame();
    world.Run(*scene, 1);
    GameObject* row = refs.uiManager->gameUI->FindDescendant("Hearts");
    ASSERT_NE(row, nullptr);
    hearts = row->GetComponent<HeartsIndicator>();
    ASSERT_NE(hearts, nullptr);
    ASSERT_EQ(hearts->hearts.size(), 3u);
  }

  // The sprite each heart shows, left to right, "F" full and "E" empty.
  std::string Shown() const {
    std::string s;
    for (const UiImage* h : hearts->hearts)
      s += h->sprite == hearts->fullSprite ? 'F' : h->sprite == hearts->emptySprite ? 'E' : '?';
    return s;
  }
};

TEST_F(HeartsIndicatorTest, FollowsHealthAndPopsALostHeartBeforeItEmpties) {
  EXPECT_EQ(game->currentHealth, 3);
  EXPECT_EQ(Shown(), "FFF");

  game->currentHealth = 2;
  world.Run(*scene, 1);
  EXPECT_EQ(hearts->shownHealth(), 2);
  EXPECT_TRUE(hearts->popping(2)) << "the lost heart pops";
  EXPECT_FALSE(hearts->popping(0));
  const UiRect* lost = hearts->hearts[2]->gameObject().GetComponent<UiRect>();
  world.Run(*scene, 10);
  EXPECT_GT(lost->size.x, 90.0f) << "a popping heart swells";
  EXPECT_LT(hearts->hearts[2]->color.a, 255) << "and fades";

  world.Run(*scene, 40);  // past the pop
  EXPECT_FALSE(hearts->popping(2));
  EXPECT_EQ(Shown(), "FFE");
  EXPECT_FLOAT_EQ(lost->size.x, 90.0f) << "back to its own size";

  // Two hearts at once (a frame with two bombs) pop together.
  game->currentHealth = 0;
  world.Run(*scene, 1);
  EXPECT_TRUE(hearts->popping(0));
  EXPECT_TRUE(hearts->popping(1));
  world.Run(*scene, 40);
  EXPECT_EQ(Shown(), "EEE");
}

TEST_F(HeartsIndicatorTest, HealthGivenBackRefillsWithoutAPop) {
  game->currentHealth = 1;
  world.Run(*scene, 1);
  game->currentHealth = 3;  // a new run
  world.Run(*scene, 1);
  EXPECT_EQ(Shown(), "FFF");
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_FALSE(hearts->popping(i)) << i;
}

TEST_F(HeartsIndicatorTest, AScreenShownAgainShowsTheHealthWithoutReplayingTheLoss) {
  refs.uiManager->gameUI->SetActive(false);
  game->currentHealth = 1;
  world.Run(*scene, 1);
  refs.uiManager->gameUI->SetActive(true);
  world.Run(*scene, 1);
  EXPECT_EQ(Shown(), "FEE");
  EXPECT_FALSE(hearts->popping(1));
  EXPECT_FALSE(hearts->popping(2));
}

}  // namespace
}  // namespace eggfall
