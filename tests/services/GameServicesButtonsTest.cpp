// The main screen's game-services controls, pressed through the pointer on
// the real scene: signed out they offer the sign-in, signed in they open the
// services' screens.
#include <gtest/gtest.h>

#include "game/GameData.h"
#include "game/SaveManager.h"
#include "platform/core/Scene.h"
#include "platform/gameservices/ScriptedGameServices.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "services/PlayService.h"
#include "support/ScreensScene.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Presses the real controls of the main screen and checks which game-services calls follow. A tap
// travels from the pointer through the computed layout and UiInput to the button, then the scene
// runs a frame and the scripted services are polled for their answers. Signed out, a control asks
// for the sign-in and a screen control also remembers its screen; signed in, it opens that screen
// directly.
struct GameServicesButtons : ::testing::Test {
  test::TestWorld world;
  ScriptedGameServices sdk;
  GameData record = GameData::ProjectDefaults();
  SceneRefs refs;
  std::unique_ptr<Scene> scene;
  UiInput input;

  void SetUp() override {
    world.services.gameServices = &sdk;
    scene = test::MakeScreensScene(world, record, refs);
    Frame();
  }
  // Polls after the scene's frame, so a request made in the frame can be answered at its end.
  void Frame() {
    scene->RunFrame(test::TestWorld::kFrame);
    sdk.Poll();
  }
  // Press and release each need their own BeginFrame(), input update and frame to be seen as two
  // edges. One tap therefore also polls the services twice, which matters where answers are
  // delayed.
  void Tap(const char* name) {
    GameObject* control = refs.uiManager->mainUI->FindDescendant(name);
    ASSERT_NE(control, nullptr) << name;
    UiLayout layout;
    layout.Compute(*scene, world.device.screenSize());
    const ScreenRect* rect = layout.RectOf(control);
    ASSERT_NE(rect, nullptr) << name;
    world.pointer.Press(rect->center());
    world.pointer.BeginFrame();
    input.Update(world.pointer, layout);
    Frame();
    world.pointer.Release();
    world.pointer.BeginFrame();
    input.Update(world.pointer, layout);
    Frame();
  }
};

TEST_F(GameServicesButtons, SignedOutEachControlOffersTheSignIn) {
  // Cancelling keeps the player signed out, so each round of the loop starts from the same state.
  sdk.signInOutcome = ScriptedGameServices::SignInOutcome::CANCEL;
  for (const char* name : {"AchievementsButton", "GamesLeaderboardButton", "SignInButton"}) {
    const int before = sdk.Count("Authenticate");
    Tap(name);
    EXPECT_EQ(sdk.Count("Authenticate"), before + 1) << name;
  }
  Frame();
  EXPECT_EQ(sdk.screensShown(), 0);
  EXPECT_FALSE(PlayService::IsSignedIn());
}

TEST_F(GameServicesButtons, ASignInAskedForByAScreenControlOpensThatScreenOnceItSucceeds) {
  // The tap uses two of the five polls, so no screen is open yet just after it; the eight frames
  // that follow cover the rest.
  sdk.answerDelayPolls = 5;  // a slow answer
  Tap("GamesLeaderboardButton");
  EXPECT_EQ(sdk.Count("ShowLeaderboardUI"), 0);
  for (int i = 0; i < 8; ++i)
    Frame();
  ASSERT_TRUE(PlayService::IsSignedIn());
  EXPECT_EQ(sdk.Count("ShowLeaderboardUI"), 1);
  for (int i = 0; i < 3; ++i)
    Frame();
  EXPECT_EQ(sdk.screensShown(), 1) << "once";
}

TEST_F(GameServicesButtons, TheSignInControlForgetsAScreenWishedForBefore) {
  sdk.signInOutcome = ScriptedGameServices::SignInOutcome::CANCEL;
  Tap("AchievementsButton");
  Frame();
  sdk.signInOutcome = ScriptedGameServices::SignInOutcome::SUCCEED;
  // The cancelled attempt had asked for the achievements. If that wish survived, the successful
  // sign-in here would open a screen.
  Tap("SignInButton");
  Frame();
  ASSERT_TRUE(PlayService::IsSignedIn());
  EXPECT_EQ(sdk.screensShown(), 0);
}

TEST_F(GameServicesButtons, SignedInTheStarAndTheGamepadOpenTheServicesScreens) {
  Tap("SignInButton");
  ASSERT_TRUE(PlayService::IsSignedIn());
  Tap("AchievementsButton");
  EXPECT_EQ(sdk.Count("ShowAchievementsUI"), 1);
  Tap("GamesLeaderboardButton");
  EXPECT_EQ(sdk.Count("ShowLeaderboardUI"), 1);
  // The one call is the sign-in button's; the two screen controls did not ask again.
  EXPECT_EQ(sdk.Count("Authenticate"), 1);
}

}  // namespace
}  // namespace eggfall
