// The main screen's name control on the real scene, pressed through the
// pointer: signed out it asks for the sign-in; signed in it shows the
// account, whose SIGN OUT gives the game back to the guest and whose OK
// keeps things as they are.
#include <gtest/gtest.h>

#include "game/GameData.h"
#include "platform/core/Scene.h"
#include "platform/social/ScriptedSocialNetwork.h"
#include "platform/social/SocialCompletions.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "services/FacebookManager.h"
#include "support/ScreensScene.h"
#include "support/TapControl.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

struct AccountScreenTest : ::testing::Test {
  test::TestWorld world;
  ScriptedSocialNetwork sdk;
  GameData record = GameData::ProjectDefaults();
  SceneRefs refs;
  std::unique_ptr<Scene> scene;
  UiInput input;

  void SetUp() override {
    world.services.social = &sdk;
    sdk.grantedToken = {"321", {"public_profile", "email"}};
    scene = test::MakeScreensScene(world, record, refs);
    scene->AddSystem(std::make_unique<SocialSystem>(sdk.completions()));
    world.Run(*scene, 40);
  }
  // A screen of the canvas, shown or not.
  GameObject* Screen(const char* name) { return refs.uiManager->mainUI->parent()->FindChild(name); }
  void Tap(GameObject& control) {
    test::TapControl(world, *scene, input, control);
    world.Run(*scene, 5);  // the answers the press brought
  }
  void Tap(const char* name) {
    GameObject* control = refs.uiManager->mainUI->FindDescendant(name);
    ASSERT_NE(control, nullptr) << name;
    Tap(*control);
  }
  FacebookManager& fb() { return *FacebookManager::Instance; }
};

TEST_F(AccountScreenTest, TheNameControlSignsInThenShowsTheAccountWhichSignsOut) {
  GameObject* account = Screen("AccountUI");
  ASSERT_NE(account, nullptr);
  EXPECT_FALSE(account->activeSelf());

  Tap("SocialSignInButton");
  ASSERT_TRUE(fb().AmILoggedIn);
  EXPECT_FALSE(account->activeSelf()) << "signing in opens no account";
  EXPECT_EQ(fb().myUserId, "321");

  // Signed in, the control answers a press (it does not grey out) with the
  // account and the player's name.
  const int signIns = sdk.CallCount("LogIn");
  Tap("SocialSignInButton");
  ASSERT_TRUE(account->activeInHierarchy());
  EXPECT_EQ(sdk.CallCount("LogIn"), signIns);
  EXPECT_EQ(account->FindDescendant("Name")->GetComponent<UiText>()->text, "Ada Lovelace");

  // OK keeps the sign-in.
  Tap(*account->FindDescendant("OkButton"));
  EXPECT_FALSE(account->activeSelf());
  EXPECT_TRUE(fb().AmILoggedIn);

  // SIGN OUT: the guest plays.
  Tap("SocialSignInButton");
  ASSERT_TRUE(account->activeInHierarchy());
  Tap(*account->FindDescendant("SignOutButton"));
  EXPECT_FALSE(account->activeSelf());
  EXPECT_FALSE(fb().AmILoggedIn);
  EXPECT_FALSE(sdk.IsLoggedIn());
  EXPECT_EQ(sdk.CallCount("LogOut"), 1);
  EXPECT_EQ(fb().myUserId, record.nonLoggedInId);

  // And the control asks for the sign-in again.
  Tap("SocialSignInButton");
  EXPECT_EQ(sdk.CallCount("LogIn"), signIns + 1);
  EXPECT_TRUE(fb().AmILoggedIn);
}

}  // namespace
}  // namespace eggfall
