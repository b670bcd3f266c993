// The autoplay bot in the whole game scene: it plays only through the
// pointer, so its runs start from the screens' buttons as a player's do.
#include <gtest/gtest.h>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/audio/Audio.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "presentation/AudioManager.h"
#include "presentation/UI_Manager.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"
#include "support/TestWorld.h"

namespace eggfall::test {
namespace {

struct BotGame {
  TestWorld world;
  GameData data = GameData::ProjectDefaults();
  GameContext context{&data};
  std::unique_ptr<Scene> scene;
  Autoplay bot{world.pointer};
  UiLayout layout;
  UiInput input;

  BotGame() {
    scene = world.MakeScene([this](Scene& sc) { BuildGameScene(sc, context); });
  }
  // The headless runner's frame: the bot, the pointer's edges, the taps.
  void RunSeconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      bot.BeforeFrame(*scene);
      world.pointer.BeginFrame();
      if (world.pointer.pressedThisFrame() || world.pointer.releasedThisFrame()) {
        layout.Compute(*scene, world.device.screenSize());
        input.Update(world.pointer, layout);
      }
      scene->RunFrame(TestWorld::kFrame);
    }
  }
  bool Up(GameObject* screen) const { return screen && screen->activeInHierarchy(); }
};

TEST(Autoplay, TapsPlayThenNoThanksAndPlayAgainAndKeepsItsBestScore) {
  BotGame g;
  UI_Manager& ui = *UI_Manager::Instance;
  GameManager& gm = *GameManager::Instance;
  ASSERT_TRUE(g.Up(ui.mainUI));
  const int clicks = AudioManager::Instance->Find("Pop")->source->playCount();
  g.RunSeconds(2);
  EXPECT_FALSE(g.Up(ui.mainUI)) << "the bot tapped PLAY";
  EXPECT_TRUE(g.Up(ui.gameUI));
  EXPECT_GT(AudioManager::Instance->Find("Pop")->source->playCount(), clicks)
      << "through the button, with its click sound";
  EXPECT_EQ(g.bot.runsStarted(), 1);

  g.RunSeconds(5);
  gm.score = 321;
  gm.currentHealth = 0;
  gm.StopGame();  // as the last trap would
  ASSERT_TRUE(g.Up(ui.continueUI));
  g.RunSeconds(2);
  EXPECT_FALSE(g.Up(ui.continueUI)) << "NO THANKS";
  EXPECT_TRUE(g.Up(ui.loseUI));
  g.RunSeconds(2);
  EXPECT_FALSE(g.Up(ui.loseUI)) << "PLAY AGAIN";
  EXPECT_TRUE(g.Up(ui.gameUI));
  EXPECT_EQ(g.bot.runsStarted(), 2);
  EXPECT_GE(g.bot.bestScore(), 321);
}

}  // namespace
}  // namespace eggfall::test
