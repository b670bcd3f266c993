// The player's identity and the social sign-in, against the scriptable SDK.
#include "services/FacebookManager.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/social/ScriptedSocialNetwork.h"
#include "platform/ui/UiWidgets.h"
#include "services/RandomUuid.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using Outcome = ScriptedSocialNetwork::LoginOutcome;

// Drives the sign-in manager through a scripted social SDK whose answers arrive some frames after
// each call. A test first sets the SDK's outcome, token or failures, then builds a scene with
// Make, lets Settle run the frames that deliver the answers, and checks the manager, the save
// record, the log and the SDK's call list. The record and the SDK belong to the fixture and
// survive a scene, so resetting the scene and calling Make again plays the next start of the app
// with the saved data kept.
struct FacebookManagerTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
  ScriptedSocialNetwork sdk;
  UiButton* button = nullptr;

  // Set before any scene exists, so the manager finds the SDK when it starts.
  FacebookManagerTest() { world.services.social = &sdk; }

  // Not called by the fixture itself, because the SDK's behaviour and the record have to be
  // prepared first. The button pointer is valid only as long as the scene returned here.
  std::unique_ptr<Scene> Make() {
    auto scene = world.MakeScene([&](Scene& s) {
      s.CreateObject("GameManager").AddComponent<GameManager>().gameData = &record;
      auto& fb = s.CreateObject("FacebookManager").AddComponent<FacebookManager>();
      button = &s.CreateObject("SignIn").AddComponent<UiButton>();
      fb.loginButton = button;
    });
    // Ties the SDK's pending answers to this scene's frames, which is what lets Settle deliver
    // them.
    scene->AddSystem(std::make_unique<SocialSystem>(sdk.completions()));
    return scene;
  }
  // Looks the instance up on each call, so it follows a rebuilt scene; call it only while a scene
  // exists.
  FacebookManager& fb() { return *FacebookManager::Instance; }
  // Frames until the SDK has answered everything (half a second and more).
  void Settle(Scene& scene, int frames = 60) { world.Run(scene, frames); }
  bool Logged(LogLevel level, const std::string& text) const {
    return world.log.Contains(level, text);
  }
};

TEST_F(FacebookManagerTest, MakesAGuestIdOnceAndUsesItAsThePlayerId) {
  auto scene = Make();
  ASSERT_NE(FacebookManager::Instance, nullptr);
  const std::string id = record.nonLoggedInId;
  // The layout of a version 4 UUID: the third group starts with the version digit 4, and the
  // fourth with 8, 9, a or b, which carry the variant bits.
  EXPECT_TRUE(std::regex_match(
      id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  EXPECT_EQ(fb().myUserId, id);
  EXPECT_FALSE(fb().AmILoggedIn);

  scene.reset();
  EXPECT_EQ(FacebookManager::Instance, nullptr);
  scene = Make();
  EXPECT_EQ(record.nonLoggedInId, id) << "an existing guest id is kept";
  EXPECT_EQ(fb().myUserId, id);
}

// Only the first initialisation fails. The second succeeds and activates the app once, but the
// manager stays not ready, sends no app event and never reaches the sign-in step.
TEST_F(FacebookManagerTest, FailedInitialisationIsLoggedAndTriedOnceMoreWithoutASignIn) {
  sdk.failingInits = 1;
  auto scene = Make();
  Settle(*scene);
  EXPECT_FALSE(fb().IsSDKReady);
  EXPECT_TRUE(Logged(LogLevel::Error, "<facebook> Failed To Initialize"));
  EXPECT_EQ(sdk.CallCount("Init"), 2);
  EXPECT_EQ(sdk.activations, 1) << "the second initialisation only activates the app";
  EXPECT_TRUE(sdk.appEvents.empty());
  EXPECT_EQ(sdk.CallCount("LogIn"), 0);
  EXPECT_FALSE(world.log.Contains("Logging...."));
}

// The sign-in step is reached and logs its line, but with automatic sign-in off it ends there: no
// login dialog and no profile request.
TEST_F(FacebookManagerTest, ReadyWithoutSignInAndAutoSignInOffAsksNobody) {
  auto scene = Make();
  Settle(*scene);
  EXPECT_TRUE(fb().IsSDKReady);
  EXPECT_TRUE(Logged(LogLevel::Info, "<facebook> Ready!"));
  EXPECT_TRUE(Logged(LogLevel::Info, "<facebook> Logging...."));
  EXPECT_EQ(sdk.activations, 1);
  EXPECT_EQ(sdk.appEvents, std::vector<std::string>{"fb_mobile_activate_app"});
  EXPECT_EQ(sdk.CallCount("LogIn"), 0);
  EXPECT_TRUE(sdk.graphPaths.empty());
}

// Pressing the button records the wish to sign in, not its success. The flag therefore survives a
// cancel, and the button stays usable for another try.
TEST_F(FacebookManagerTest, PressingSignInSetsAutoLoginEvenWhenThePlayerCancels) {
  sdk.loginOutcome = Outcome::Cancel;
  auto scene = Make();
  Settle(*scene);
  fb().LogIn(true);
  EXPECT_TRUE(record.fbAutoLogin) << "set before the answer is known";
  Settle(*scene);
  EXPECT_FALSE(fb().AmILoggedIn);
  EXPECT_TRUE(Logged(LogLevel::Error, "<facebook> User Cancelled"));
  EXPECT_TRUE(record.fbAutoLogin);
  EXPECT_TRUE(button->interactable);

  // The next start asks again by itself.
  scene.reset();
  // Cleared so that the single login counted below belongs to the new start and not to the press
  // above.
  sdk.calls.clear();
  sdk.Relaunch();
  scene = Make();
  Settle(*scene);
  EXPECT_TRUE(fb().AutoLoginEnabled);
  EXPECT_EQ(sdk.CallCount("LogIn public_profile,email,user_friends"), 1);
}

TEST_F(FacebookManagerTest, SignInTakesTheSocialIdAndPressingAgainOnlyRefreshesTheProfile) {
  sdk.grantedToken = {"555", {"public_profile", "email", "user_friends"}};
  auto scene = Make();
  Settle(*scene);
  fb().LogIn(true);
  Settle(*scene);
  EXPECT_TRUE(fb().AmILoggedIn);
  EXPECT_TRUE(Logged(LogLevel::Info, "<facebook> Logged In"));
  EXPECT_FALSE(button->interactable);
  EXPECT_EQ(fb().myUserId, "555");
  EXPECT_EQ(record.userId, "555");
  EXPECT_EQ(fb().myName, "Ada Lovelace");
  EXPECT_EQ(fb().myEmail, "ada@example.com");
  EXPECT_EQ(record.first_name, "Ada");
  EXPECT_EQ(record.last_name, "Lovelace");

  // Once signed in, a press skips the login call and only repeats the profile request, so the
  // login count stands still while the profile requests go from one to two.
  const int logins = sdk.CallCount("LogIn");
  fb().LogIn(true);
  Settle(*scene);
  EXPECT_EQ(sdk.CallCount("LogIn"), logins);
  EXPECT_EQ(sdk.CallCount("Graph /me?fields="), 2);
}

TEST_F(FacebookManagerTest, SignInErrorIsLoggedWithTheSdkTextAndChangesNothing) {
  sdk.loginOutcome = Outcome::Error;
  sdk.loginError = "Connection reset";
  auto scene = Make();
  Settle(*scene);
  // The guest id is random, so it is noted before the attempt and compared afterwards.
  const std::string guest = fb().myUserId;
  fb().LogIn(true);
  Settle(*scene);
  EXPECT_TRUE(Logged(LogLevel::Error, "<facebook> Failed To LOG IN"));
  EXPECT_TRUE(Logged(LogLevel::Info, "Connection reset"));
  EXPECT_EQ(fb().myUserId, guest);
  EXPECT_FALSE(fb().AmILoggedIn);
  EXPECT_TRUE(record.userId.empty());
}

// The requested fields are built from the grants: the profile permission adds the three name
// fields and the email permission adds email. A missing one logs its own error but does not stop
// the request, so with no grants at all the path ends right after the equals sign.
TEST_F(FacebookManagerTest, UserInfoFieldsFollowTheGrantedPermissions) {
  struct Case {
    const char* name;
    bool existing;  // a sign-in kept from an earlier start, else one made now
    std::vector<std::string> granted;
    std::string path;
    bool profileError, emailError;
  };
  const std::vector<Case> cases = {
      {"all",
       false,
       {"public_profile", "email", "user_friends"},
       "/me?fields=name,first_name,last_name,email",
       false,
       false},
      {"no email",
       false,
       {"public_profile", "user_friends"},
       "/me?fields=name,first_name,last_name",
       false,
       true},
      {"no profile", false, {"email"}, "/me?fields=email", true, false},
      {"existing sign-in",
       true,
       {"public_profile", "email"},
       "/me?fields=name,first_name,last_name,email",
       false,
       false},
      {"existing sign-in, no profile", true, {"email"}, "/me?fields=email", true, false},
      {"existing sign-in, nothing granted", true, {}, "/me?fields=", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log and the path list are shared by all cases; without clearing them an error or path
    // from an earlier case could satisfy a later one.
    world.log.Clear();
    sdk.graphPaths.clear();
    sdk.Relaunch();
    if (c.existing)
      sdk.SignInAlready({"777", c.granted});
    else
      sdk.SignOut();
    // Set before the scene is built, since the record is shared too: the first LogIn(true) leaves
    // automatic sign-in on, and a later case can then sign in during start-up with this token.
    sdk.grantedToken = {"777", c.granted};
    auto scene = Make();
    Settle(*scene);
    if (!c.existing) {
      fb().LogIn(true);
      Settle(*scene);
    }
    ASSERT_FALSE(sdk.graphPaths.empty());
    // Start-up and the press may both ask for the profile, so only the last path is compared.
    EXPECT_EQ(sdk.graphPaths.back(), c.path);
    EXPECT_EQ(Logged(LogLevel::Error, "<facebook> PUBLIC PROFILE : Permission Required"),
              c.profileError);
    EXPECT_EQ(Logged(LogLevel::Error, "<facebook> EMAIL : Permission Required"), c.emailError);
  }
}

// A sign-in kept by the SDK replaces the stored user id with the token's, 888 for old, without a
// new login. The permission flags are read from that same token.
TEST_F(FacebookManagerTest, ExistingSignInTakesTheTokenIdAndKeepsTheStoredNames) {
  record.userId = "old";
  record.first_name = "Grace";
  record.last_name = "Hopper";
  record.profileBuilt = true;
  sdk.SignInAlready({"888", {"email", "user_friends"}});
  auto scene = Make();
  Settle(*scene);
  EXPECT_TRUE(Logged(LogLevel::Info, "<facebook> Already logged in"));
  EXPECT_TRUE(fb().AmILoggedIn);
  EXPECT_FALSE(button->interactable);
  EXPECT_EQ(fb().myUserId, "888");
  EXPECT_EQ(record.userId, "888");
  // The kept token's grants count as they did when the player signed in.
  EXPECT_TRUE(fb().PERM_EMAIL);
  EXPECT_TRUE(fb().PERM_USERFRIENDS);
  EXPECT_FALSE(fb().PERM_PUBLICPROFILE);
  // The reply carries no names (the profile was not granted): the player
  // keeps the stored ones rather than going nameless.
  EXPECT_EQ(fb().myFirstName, "Grace");
  EXPECT_EQ(fb().myLastName, "Hopper");
  EXPECT_EQ(record.first_name, "Grace");

  // The friends list granted at that sign-in is asked for without a refusal.
  fb().ReqInvitableFriends(25);
  Settle(*scene);
  EXPECT_FALSE(Logged(LogLevel::Error, "<facebook> USER FIRENDS : Permission Required"));
  EXPECT_EQ(sdk.graphPaths.back(), "/me/invitable_friends?limit=25");
}

TEST_F(FacebookManagerTest, ProfileBuiltKeepsTheFirstStoredNames) {
  sdk.grantedToken = {"1", {"public_profile"}};
  auto scene = Make();
  Settle(*scene);
  fb().LogIn(true);
  Settle(*scene);
  ASSERT_TRUE(record.profileBuilt);
  EXPECT_EQ(record.first_name, "Ada");

  // The second reply changes the names held by the manager, but the record already counts as built
  // and keeps those of the first reply.
  sdk.profile = {{"name", "Ann Other"}, {"first_name", "Ann"}, {"last_name", "Other"}};
  fb().LogIn(true);  // signed in: repeats the user-info request
  Settle(*scene);
  EXPECT_EQ(fb().myFirstName, "Ann");
  EXPECT_EQ(fb().myLastName, "Other");
  EXPECT_EQ(fb().myName, "Ann Other");
  EXPECT_EQ(record.first_name, "Ada");
  EXPECT_EQ(record.last_name, "Lovelace");
}

TEST_F(FacebookManagerTest, FivePermissionsLeaveTheTwoUnknownOnesInFront) {
  sdk.grantedToken = {"1",
                      {"public_profile", "ads_read", "email", "user_birthday", "user_friends"}};
  auto scene = Make();
  Settle(*scene);
  fb().LogIn(true);
  Settle(*scene);
  // The list has one slot per granted permission, five here. The three known ones set their flags
  // and take no slot, so the two others move to the front in the order granted and three slots
  // stay empty.
  EXPECT_EQ(fb().EXTRA_PERMS, (std::vector<std::string>{"ads_read", "user_birthday", "", "", ""}));
  EXPECT_EQ(fb().permissionCount(), 5);
  EXPECT_EQ(fb().extraPermissionCount(), 2);
  EXPECT_TRUE(fb().PERM_PUBLICPROFILE && fb().PERM_EMAIL && fb().PERM_USERFRIENDS);
}

TEST_F(FacebookManagerTest, ScanIsCaseSensitive) {
  auto scene = Make();
  // Two empty slots for three scans. The capitalised name is not recognised and fills the first
  // slot, the exact one sets the flag without using a slot, and the last string fills the second.
  fb().EXTRA_PERMS = {"", ""};
  fb().ScanFBPerm("Email");
  fb().ScanFBPerm("email");
  fb().ScanFBPerm("one too many");  // no slot left: dropped, never past the end
  EXPECT_TRUE(fb().PERM_EMAIL);
  EXPECT_EQ(fb().EXTRA_PERMS, (std::vector<std::string>{"Email", "one too many"}));
}

// The request fails after a successful sign-in. The SDK's text is logged, the name stays empty,
// and the profile is not marked as built, so a later reply can still fill it in.
TEST_F(FacebookManagerTest, UserInfoErrorIsLoggedAndLeavesTheIdentity) {
  sdk.grantedToken = {"9", {"public_profile"}};
  sdk.FailGraph("/me?fields=", "Session expired");
  auto scene = Make();
  Settle(*scene);
  fb().LogIn(true);
  Settle(*scene);
  EXPECT_TRUE(Logged(LogLevel::Info, "Session expired"));
  EXPECT_TRUE(fb().myFirstName.empty());
  EXPECT_FALSE(record.profileBuilt);
}

TEST_F(FacebookManagerTest, AnswersAfterTheSceneIsGoneAreDropped) {
  // Holds the login answer back until Release, so it is sure to be still pending when the scene is
  // destroyed.
  sdk.loginFrames = SocialCompletions::kHeld;
  auto scene = Make();
  Settle(*scene);
  fb().LogIn(true);
  scene.reset();
  sdk.completions().Release();
  sdk.completions().Drain();  // would crash on a dangling manager
  // Shows that the sign-in did go through on the SDK's side, so an answer was there to be dropped.
  EXPECT_TRUE(sdk.IsLoggedIn());
}

// A set keeps one copy of equal strings, so a single repeat would leave fewer than 1000. With the
// 122 random bits of a version 4 id, a chance repeat is practically ruled out.
TEST(RandomUuidTest, DrawsDifferentIds) {
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i)
    ids.insert(RandomUuid());
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace eggfall
