// Sharing, invitations and app activations through the scriptable SDK.
#include <gtest/gtest.h>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/social/ScriptedSocialNetwork.h"
#include "platform/social/SocialCompletions.h"
#include "presentation/Notices.h"
#include "services/FacebookAnalytics.h"
#include "services/FacebookManager.h"
#include "support/GameWorld.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using Dialog = ScriptedSocialNetwork::DialogOutcome;

// Runs the Facebook manager, the analytics reporters and the on-screen notices in a small scene
// against a scripted SDK. A test sets the SDK's next outcome, calls the manager, runs a few frames
// so the answer can come in, then reads what the SDK recorded, what was logged and which notice is
// up. The reporter count must be set before Make, which reads it while building the scene. The
// last test plays the full game scene instead, to check that SDK screens leave a paused run
// paused.
struct FacebookSharingTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
  ScriptedSocialNetwork sdk;
  int analytics = 0;

  // The world holds a plain pointer to `sdk`. Scenes are locals of the test bodies, so they are
  // gone before the fixture destroys the SDK.
  FacebookSharingTest() { world.services.social = &sdk; }

  std::unique_ptr<Scene> Make() {
    auto scene = world.MakeScene([&](Scene& s) {
      s.CreateObject("GameManager").AddComponent<GameManager>().gameData = &record;
      s.CreateObject("FacebookManager").AddComponent<FacebookManager>();
      s.CreateObject("Notices").AddComponent<Notices>();
      for (int i = 0; i < analytics; ++i)
        s.CreateObject("FacebookAnalytics").AddComponent<FacebookAnalytics>();
    });
    // Completions reach the game through this system, which is why the tests run frames between a
    // call and the checks on its outcome.
    scene->AddSystem(std::make_unique<SocialSystem>(sdk.completions()));
    return scene;
  }
  // Dereferences the instance unchecked, so a scene from Make must be alive.
  FacebookManager& fb() { return *FacebookManager::Instance; }
  // Signs in through the manager with exactly the permissions in `granted`. The token is set
  // before LogIn because the scripted SDK answers with it. A failed ASSERT here leaves only this
  // helper, and the calling test carries on.
  void SignIn(Scene& scene, std::vector<std::string> granted) {
    sdk.grantedToken = {"42", std::move(granted)};
    world.Run(scene, 40);
    fb().LogIn(true);
    world.Run(scene, 5);
    ASSERT_TRUE(fb().AmILoggedIn);
  }
};

TEST_F(FacebookSharingTest, SignedOutSharingAndRequestsAreRefusedWithoutADialog) {
  auto scene = Make();
  world.Run(*scene, 40);
  fb().Share();
  fb().SendAppRequest("Come and play");
  world.Run(*scene, 5);
  EXPECT_TRUE(world.log.Contains(LogLevel::Error, "<facebook> LOGIN Required For LINK Sharing"));
  EXPECT_TRUE(
      world.log.Contains(LogLevel::Error, "<facebook> LOGIN Required For Sending App Requests"));
  EXPECT_TRUE(sdk.shares.empty());
  EXPECT_TRUE(sdk.appRequests.empty());
  // The SDK records each shown or hidden notification here, so an empty list means that no dialog
  // ever came up.
  EXPECT_TRUE(sdk.hideAppCalls.empty()) << "no screen covered the game";
}

TEST_F(FacebookSharingTest, FriendsNeedTheirPermissionEvenWhenSignedIn) {
  auto scene = Make();
  SignIn(*scene, {"public_profile", "email"});
  fb().ReqInvitableFriends(25);
  // No frame has run since the request, so the permission check is made inside the call itself and
  // not when a reply arrives.
  EXPECT_TRUE(world.log.Contains(LogLevel::Error, "<facebook> USER FIRENDS : Permission Required"));
  EXPECT_EQ(sdk.CallCount("Graph /me/invitable_friends"), 0);
}

TEST_F(FacebookSharingTest, FriendsRequestSendsTheLimitAndLogsTheRawReply) {
  // One friend as a JSON object in an array. The scripted SDK wraps it under "data", which gives
  // the exact text expected in the log below.
  sdk.friends = nlohmann::json::array({{{"id", "f1"}, {"name", "Bo"}}});
  auto scene = Make();
  SignIn(*scene, {"public_profile", "user_friends"});
  fb().ReqInvitableFriends(25);
  EXPECT_TRUE(world.log.Contains(LogLevel::Info, "REQUESTING....."));
  // The path is recorded during the call, before any frame. Only the reply has to wait for the
  // frames that follow.
  EXPECT_EQ(sdk.graphPaths.back(), "/me/invitable_friends?limit=25");
  world.Run(*scene, 2);
  EXPECT_TRUE(world.log.Contains(LogLevel::Info, R"({"data":[{"id":"f1","name":"Bo"}]})"));
}

TEST_F(FacebookSharingTest, ShareSendsTheConfiguredLinkAndLogsWhatBecameOfIt) {
  world.settings.shareContentUrl = "https://eggfall.test/page";
  world.settings.sharePictureUrl = "https://eggfall.test/pic.jpg";
  world.settings.shareTitle = "Eggfall Deluxe";
  world.settings.shareDescription = "Catch them all";
  auto scene = Make();
  SignIn(*scene, {"public_profile"});
  struct Case {
    Dialog outcome;
    const char* logged;  // null: nothing at all
    const char* notice;  // on screen; empty: none
  };
  const Case cases[] = {{Dialog::Send, "<facebook> Link Shared", "Link shared"},
                        {Dialog::Cancel, "<facebook> Link Sharing Cancelled", ""},
                        {Dialog::Error, nullptr, ""}};
  for (const Case& c : cases) {
    world.Run(*scene, 200);  // the last notice has gone
    ASSERT_EQ(Notices::Instance->shown(), "");
    // Emptied each turn so that a size of 1 below proves this turn's share went out, whatever the
    // player then did with the dialog.
    sdk.shares.clear();
    sdk.shareOutcome = c.outcome;
    // Cleared only after the wait, because the checks below count every entry: one line for a sent
    // or cancelled share, none for an error.
    world.log.Clear();
    fb().Share();
    world.Run(*scene, 2);
    ASSERT_EQ(sdk.shares.size(), 1u);
    EXPECT_EQ(sdk.shares[0].contentUrl, "https://eggfall.test/page");
    EXPECT_EQ(sdk.shares[0].title, "Eggfall Deluxe");
    EXPECT_EQ(sdk.shares[0].description, "Catch them all");
    EXPECT_EQ(sdk.shares[0].photoUrl, "https://eggfall.test/pic.jpg");
    EXPECT_EQ(Notices::Instance->shown(), c.notice);
    if (c.logged) {
      ASSERT_EQ(world.log.entries().size(), 1u);
      EXPECT_EQ(world.log.entries().front().text, c.logged);
      EXPECT_EQ(world.log.entries().front().level, LogLevel::Info);
    } else {
      // The streamed text is evaluated only when the expectation fails, so front() is not called
      // on an empty log.
      EXPECT_TRUE(world.log.entries().empty()) << world.log.entries().front().text;
    }
  }
}

// The share control while signed out: the sign-in first, then the share it
// was pressed for, and only after a sign-in that succeeded.
TEST_F(FacebookSharingTest, ShareSignedOutSignsInThenShares) {
  using Outcome = ScriptedSocialNetwork::LoginOutcome;
  // `shares` is how many shares the SDK should have seen from the first press alone.
  struct Case {
    Outcome outcome;
    std::size_t shares;
  };
  for (const Case c :
       {Case{Outcome::Cancel, 0}, Case{Outcome::Error, 0}, Case{Outcome::Grant, 1}}) {
    // The SDK outlives each turn's scene, so the session granted in the turn before has to be
    // ended by hand.
    sdk.SignOut();
    sdk.shares.clear();
    sdk.loginOutcome = c.outcome;
    sdk.grantedToken = {"42", {"public_profile"}};
    auto scene = Make();
    world.Run(*scene, 40);
    ASSERT_FALSE(fb().AmILoggedIn);
    fb().ShareOrSignIn();
    world.Run(*scene, 5);
    EXPECT_EQ(sdk.shares.size(), c.shares) << static_cast<int>(c.outcome);
    // Share logs this error when signed out, so its absence shows that the press went to the
    // sign-in and did not try a share first.
    EXPECT_FALSE(world.log.Contains("LOGIN Required For LINK Sharing"));
    // A later sign-in of its own does not share what was dropped.
    sdk.loginOutcome = Outcome::Grant;
    // After Grant the player is already signed in. The cancelled and failed turns sign in here,
    // and their count must still be 0 afterwards.
    if (!fb().AmILoggedIn) {
      fb().LogIn(true);
      world.Run(*scene, 5);
      ASSERT_TRUE(fb().AmILoggedIn);
    }
    EXPECT_EQ(sdk.shares.size(), c.shares) << static_cast<int>(c.outcome);
    // Signed in, the control shares at once.
    fb().ShareOrSignIn();
    world.Run(*scene, 2);
    // One more than before: 0 + 1 after a cancelled or failed first sign-in, 1 + 1 after a granted
    // one.
    EXPECT_EQ(sdk.shares.size(), c.shares + 1) << static_cast<int>(c.outcome);
  }
}

TEST_F(FacebookSharingTest, ShareWithoutSettingsOfItsOwnNamesTheGame) {
  auto scene = Make();
  SignIn(*scene, {"public_profile"});
  fb().Share();
  world.Run(*scene, 2);
  ASSERT_EQ(sdk.shares.size(), 1u);
  EXPECT_EQ(sdk.shares[0].title, "Eggfall");
  EXPECT_NE(sdk.shares[0].description.find("Catch the falling eggs"), std::string::npos)
      << sdk.shares[0].description;
}

TEST_F(FacebookSharingTest, AppRequestLogsTheRawReplyAndASentOneSaysSoOnScreen) {
  auto scene = Make();
  SignIn(*scene, {"public_profile"});
  fb().SendAppRequest("Catch eggs with me");
  world.Run(*scene, 2);
  EXPECT_EQ(sdk.appRequests, std::vector<std::string>{"Catch eggs with me"});
  EXPECT_TRUE(world.log.Contains(LogLevel::Info, R"({"request":"1","to":[]})"));
  EXPECT_EQ(Notices::Instance->shown(), "Invitation sent");
  // A notice stays its time in real seconds, paused game or not.
  scene->SetTimeScale(0);
  // Stops about ten frames short of the notice's time, and the 20 frames after that carry it past
  // the end. With the time scale at 0, a notice counting game time would still be up then.
  world.Run(*scene, static_cast<int>(Notices::kSeconds * 60) - 10);
  EXPECT_EQ(Notices::Instance->shown(), "Invitation sent");
  world.Run(*scene, 20);
  EXPECT_EQ(Notices::Instance->shown(), "");
  scene->SetTimeScale(1);
  for (Dialog outcome : {Dialog::Cancel, Dialog::Error}) {
    sdk.requestOutcome = outcome;
    fb().SendAppRequest("Catch eggs with me");
    world.Run(*scene, 2);
    EXPECT_EQ(Notices::Instance->shown(), "") << "nothing was sent";
  }
}

TEST_F(FacebookSharingTest, SdkScreensStopGameTimeAndUncoveringGivesBackTheScaleBefore) {
  analytics = 1;
  auto scene = Make();
  world.Run(*scene, 2);
  // Counted before any notification, because both handlers have to be registered for the checks
  // below to mean anything.
  EXPECT_EQ(sdk.hideAppHandlers(), 2);  // the manager's (empty) and the reporter's
  scene->SetTimeScale(0);               // a paused game
  sdk.NotifyGameShown(false);
  EXPECT_EQ(scene->timeScale(), 0);
  // The scale from before the cover was 0, so 0 is what comes back. Setting it to 1 here would
  // start a paused game.
  sdk.NotifyGameShown(true);
  EXPECT_EQ(scene->timeScale(), 0) << "a paused game stays paused";

  // Told twice that the game is covered: going back gives the scale from
  // before the first, not the 0 of the second.
  scene->SetTimeScale(1);
  sdk.NotifyGameShown(false);
  sdk.NotifyGameShown(false);
  EXPECT_EQ(scene->timeScale(), 0);
  sdk.NotifyGameShown(true);
  EXPECT_EQ(scene->timeScale(), 1);

  // A sign-in screen over a running game.
  fb().LogIn(true);
  sdk.loginFrames = 0;
  world.Run(*scene, 1);
  // All notifications so far, in order: false, true over the paused game; false, false, true for
  // the doubled cover; false, true for the sign-in screen opening and closing.
  EXPECT_EQ(sdk.hideAppCalls, (std::vector<bool>{false, true, false, false, true, false, true}));
  EXPECT_EQ(scene->timeScale(), 1);
}

TEST_F(FacebookSharingTest, EachReporterActivatesAtStartAndOnEveryReturn) {
  analytics = 2;
  auto scene = Make();
  world.Run(*scene, 2);
  // The manager and both reporters initialised; each completion activates.
  EXPECT_EQ(sdk.CallCount("Init"), 3);
  EXPECT_EQ(sdk.activations, 3);
  EXPECT_EQ(sdk.appEvents.size(), 3u);
  scene->AppPause(true);
  EXPECT_EQ(sdk.activations, 3);
  scene->AppPause(false);
  // Only the two reporters activate on a return, 3 + 2 = 5. The manager's single activation came
  // from its initialisation.
  EXPECT_EQ(sdk.activations, 5);
  EXPECT_EQ(sdk.appEvents.size(), 5u);
}

TEST_F(FacebookSharingTest, ReporterLogsAFailedInitialisationOnceAndRetriesOnReturn) {
  analytics = 1;
  sdk.failingInits = 3;  // the manager's two and the reporter's one
  auto scene = Make();
  world.Run(*scene, 3);
  // Three initialisations failed but one line is logged, so the manager's own failures do not
  // produce this text.
  EXPECT_EQ(world.log.Count("Failed to Initialize the Facebook SDK"), 1);
  EXPECT_EQ(sdk.CallCount("Init"), 3);
  scene->AppPause(false);
  world.Run(*scene, 1);
  // The three scripted failures are used up, so the retry made on return is the fourth call and
  // succeeds.
  EXPECT_EQ(sdk.CallCount("Init"), 4);
  EXPECT_TRUE(sdk.IsInitialized());
  EXPECT_EQ(world.log.Count("Failed to Initialize the Facebook SDK"), 1);
}

// The real scene: a run paused through its pause button, then the SDK's
// screens come and go over it (on a phone they can, for a sign-in the SDK
// restores or a dialog it finishes late).
TEST(SocialScreensOverAPausedRun, TheRunStaysStillUntilThePlayerResumes) {
  ScriptedSocialNetwork sdk;
  // The SDK has to be in place before the scene loads, and GameWorld runs this function ahead of
  // its first Load. `sdk` is declared first so that it outlives the world pointing at it.
  test::GameWorld g([&](test::TestWorld& w) { w.services.social = &sdk; });
  g.scene->AddSystem(std::make_unique<SocialSystem>(sdk.completions()));
  g.Run(30);
  ASSERT_TRUE(g.PlayUntilLive());
  ASSERT_TRUE(g.Tap(g.ui().gameUI, "PauseButton"));
  ASSERT_TRUE(test::GameWorld::Up(g.ui().pauseUI));
  const Vector3 at = g.catcher().transform().position();
  // A trap just above the catcher makes leaking time visible: it would drop, and a hit would
  // change the health noted on the next line.
  Obstacle& trap = g.Release(g.spawner().trapPool, at.x, at.y + 4, 10);
  const int health = g.game().currentHealth;

  sdk.NotifyGameShown(false);
  g.RunSeconds(1);
  sdk.NotifyGameShown(true);
  // The frames keep running for three more seconds after the uncovering, so a scale restored late
  // would show too.
  g.RunSeconds(3);
  EXPECT_EQ(g.scene->timeScale(), 0) << "time came back behind the pause screen";
  EXPECT_FLOAT_EQ(trap.gameObject().transform().position().y, at.y + 4) << "nothing falls";
  EXPECT_EQ(g.game().currentHealth, health);
  EXPECT_TRUE(test::GameWorld::Up(g.ui().pauseUI));

  ASSERT_TRUE(g.Tap(g.ui().pauseUI, "ResumeButton"));
  // Checks the other half of the rule: the 0 given back by the SDK's screen must not stick once
  // the player resumes.
  g.RunSeconds(3.5f);
  EXPECT_EQ(g.scene->timeScale(), 1);
  EXPECT_TRUE(g.game().started);
}

}  // namespace
}  // namespace eggfall
