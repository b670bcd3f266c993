// The game-server logins the social sign-in starts, per situation at start,
// as a real HTTP server on 127.0.0.1 receives them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/social/ScriptedSocialNetwork.h"
#include "platform/web/WebClient.h"
#include "server/ServerManager.h"
#include "server/protocol/Actions.h"
#include "services/FacebookManager.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Starts the social sign-in against a local HTTP server and checks which logins arrive, with which
// names and in which order. The server's threads append to a list under a mutex, and the tests
// read copies of it. A test first prepares the record and the scripted SDK, then calls Make(),
// because the situation at start decides the logins, and then RunUntil(), which advances game
// frames while real requests travel. The lists are compared whole, so a missing, extra or
// reordered login fails.
struct Login {
  std::string userId, firstName, lastName;
  friend bool operator==(const Login&, const Login&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Login& l) {
    return os << "{" << l.userId << ", " << l.firstName << ", " << l.lastName << "}";
  }
};

// The game server's login script, recording who logged in, in order.
struct LoginServer {
  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  std::vector<Login> logins;
  std::vector<std::string> uploads;

  LoginServer() {
    server.Get(
        "/tavolin/gameservices2.php", [this](const httplib::Request& req, httplib::Response& res) {
          auto param = [&](std::string_view key) { return req.get_param_value(std::string(key)); };
          std::lock_guard lock(mutex);
          if (req.get_param_value("action") == "login")
            logins.push_back({param(kUserIdKey), param(kFirstNameKey), param(kLastNameKey)});
          if (req.get_param_value("action") == "updateScore")
            uploads.push_back(param(kUserIdKey));
          res.set_content(R"({"result":{"score":0}})", "application/json");
        });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoginServer() {
    server.stop();
    thread.join();
  }
  std::vector<Login> Logins() {
    std::lock_guard lock(mutex);
    return logins;
  }
  std::vector<std::string> Uploads() {
    std::lock_guard lock(mutex);
    return uploads;
  }
};

using Outcome = ScriptedSocialNetwork::LoginOutcome;

struct FacebookServerLoginTest : ::testing::Test {
  // Declared first and so destroyed last: the server is still up while the web client is torn
  // down.
  LoginServer http;
  test::TestWorld world;
  CurlWebClient web;
  GameData record = GameData::ProjectDefaults();
  ScriptedSocialNetwork sdk;

  FacebookServerLoginTest() {
    world.services.social = &sdk;
    world.services.web = &web;
    world.settings.serverUrl = "http://127.0.0.1:" + std::to_string(http.port);
    world.settings.serverKey = "test key";
    record.defaultUserName = "Guest";
  }
  // The scene keeps pointers to `record`, `web` and `sdk`, which are members here, while the scene
  // is a local of each test and goes first.
  std::unique_ptr<Scene> Make() {
    auto scene = world.MakeScene([&](Scene& s) {
      s.CreateObject("GameManager").AddComponent<GameManager>().gameData = &record;
      s.CreateObject("FacebookManager").AddComponent<FacebookManager>();
      auto& server = s.CreateObject("ServerManager").AddComponent<ServerManager>();
      server.serverUrl = world.settings.serverUrl;
      server.gameIdOnServer = world.settings.serverKey;
      server.gameData = &record;
    });
    scene->AddSystem(std::make_unique<WebSystem>(web));
    scene->AddSystem(std::make_unique<SocialSystem>(sdk.completions()));
    return scene;
  }
  // Runs frames until `count` logins reached the server (or 10 s passed),
  // then a few more so that a login too many would show.
  std::vector<Login> RunUntil(Scene& scene, std::size_t count) {
    // The limit is wall-clock time, because the requests cross a real socket however fast game
    // time runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (http.Logins().size() < count && std::chrono::steady_clock::now() < deadline) {
      world.Run(scene, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // 60 frames are about one second of game time, longer than the half-second login delay, so a
    // second delayed login would also fall due here.
    for (int i = 0; i < 60; ++i) {
      world.Run(scene, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    web.Drain(2.0);
    // The whole list since the server started, not just what this call added.
    return http.Logins();
  }
  FacebookManager& fb() { return *FacebookManager::Instance; }
};

TEST_F(FacebookServerLoginTest, NotSignedInAutoOffLogsTheGuestInOnceAfterHalfASecond) {
  auto scene = Make();
  world.Run(*scene, 25);  // 0.42 s of game time
  // Lets a request already sent arrive; otherwise an early login could still be on its way when
  // the list is checked.
  web.Drain(1.0);
  EXPECT_TRUE(http.Logins().empty()) << "the login waits half a second of game time";
  const std::string guest = record.nonLoggedInId;
  EXPECT_EQ(RunUntil(*scene, 1), (std::vector<Login>{{guest, "Guest", ""}}));
}

// A signed-out player with a social id stored by an earlier sign-in is that
// player for the whole start: one login, and the uploads under the same id,
// whether the automatic sign-in is off or the player cancels it.
struct StoredIdentityTest : FacebookServerLoginTest, ::testing::WithParamInterface<bool> {};

TEST_P(StoredIdentityTest, NotSignedInTheStoredIdentityIsThePlayerThroughout) {
  record.userId = "stored-7";
  record.first_name = "Grace";
  record.last_name = "Hopper";
  record.fbAutoLogin = GetParam();
  sdk.loginOutcome = Outcome::Cancel;
  sdk.loginFrames = 10;  // cancelled before the delayed login goes
  auto scene = Make();
  EXPECT_EQ(RunUntil(*scene, 1), (std::vector<Login>{{"stored-7", "Grace", "Hopper"}}));
  EXPECT_EQ(fb().myUserId, "stored-7");
  // Quitting uploads the best under the player's id.
  record.highscore = 55;
  scene->Quit();
  web.Drain(5.0);
  EXPECT_EQ(http.Uploads(), std::vector<std::string>{"stored-7"});
}

INSTANTIATE_TEST_SUITE_P(AutomaticSignIn, StoredIdentityTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_F(FacebookServerLoginTest, AutoSignInCompletedGivesTheDelayedLoginThenTheProfileLogin) {
  record.fbAutoLogin = true;
  // 90 frames are 1.5 s at 60 frames a second, well past the half-second delay, so the guest login
  // goes out before the sign-in answers.
  sdk.loginFrames = 90;  // the player takes a while on the sign-in screen
  sdk.grantedToken = {"321", {"public_profile", "email"}};
  auto scene = Make();
  const std::string guest = record.nonLoggedInId;
  EXPECT_EQ(RunUntil(*scene, 2),
            (std::vector<Login>{{guest, "Guest", ""}, {"321", "Ada", "Lovelace"}}));
}

TEST_F(FacebookServerLoginTest, AutoSignInCancelledGivesTheOneGuestLogin) {
  record.fbAutoLogin = true;
  sdk.loginOutcome = Outcome::Cancel;
  sdk.loginFrames = 90;
  auto scene = Make();
  const std::string guest = record.nonLoggedInId;
  EXPECT_EQ(RunUntil(*scene, 2), (std::vector<Login>{{guest, "Guest", ""}}))
      << "one login for the one identity";
  EXPECT_TRUE(world.log.Contains(LogLevel::Error, "<facebook> User Cancelled"));
}

TEST_F(FacebookServerLoginTest, ExistingSignInGivesTheStoredIdentityAndTheProfileLogin) {
  record.userId = "old";
  record.first_name = "Grace";
  record.last_name = "Hopper";
  record.profileBuilt = true;
  // Set before Make(), so the manager finds the sign-in when it starts. By the time the delayed
  // login is sent, the id "888" has replaced "old" in it.
  sdk.SignInAlready({"888", {"public_profile"}});
  auto scene = Make();
  const std::vector<Login> logins = RunUntil(*scene, 2);
  // The profile login comes first here: the user info answers at once,
  // the stored-identity login waits half a second and carries the names
  // the record stored first.
  EXPECT_EQ(logins, (std::vector<Login>{{"888", "Ada", "Lovelace"}, {"888", "Grace", "Hopper"}}));
}

TEST_F(FacebookServerLoginTest, SignInErrorStartsNoLoginOfItsOwn) {
  sdk.loginOutcome = Outcome::Error;
  auto scene = Make();
  // Gets the ordinary delayed login out of the way, so anything added later would come from the
  // failing sign-in.
  RunUntil(*scene, 1);
  fb().LogIn(true);
  const std::string guest = record.nonLoggedInId;
  // One login is already listed, so the waiting loop ends at once and the 60 extra frames do the
  // checking.
  EXPECT_EQ(RunUntil(*scene, 1), (std::vector<Login>{{guest, "Guest", ""}}));
}

TEST_F(FacebookServerLoginTest, SigningOutPlaysAsTheGuestThisStartAndTheNext) {
  sdk.grantedToken = {"321", {"public_profile", "email", "user_friends"}};
  auto scene = Make();
  const std::string guest = record.nonLoggedInId;
  RunUntil(*scene, 1);
  fb().LogIn(true);
  ASSERT_EQ(RunUntil(*scene, 2).back(), (Login{"321", "Ada", "Lovelace"}));
  ASSERT_TRUE(fb().AmILoggedIn);

  fb().LogOut();
  EXPECT_EQ(RunUntil(*scene, 3).back(), (Login{guest, "Guest", ""}));
  EXPECT_FALSE(fb().AmILoggedIn);
  EXPECT_FALSE(sdk.IsLoggedIn());
  EXPECT_EQ(fb().myUserId, guest);
  EXPECT_TRUE(fb().myFirstName.empty());
  EXPECT_FALSE(fb().PERM_USERFRIENDS) << "the grants went with the token";
  EXPECT_TRUE(record.userId.empty());
  EXPECT_TRUE(world.log.Contains(LogLevel::Info, "<facebook> Logged Out"));

  // The next start: the guest, with no sign-in screen opening by itself.
  scene.reset();
  sdk.Relaunch();
  const int signIns = sdk.CallCount("LogIn");
  scene = Make();
  EXPECT_EQ(RunUntil(*scene, 4).back(), (Login{guest, "Guest", ""}));
  EXPECT_EQ(http.Logins().size(), 4u);
  EXPECT_FALSE(fb().AmILoggedIn);
  EXPECT_EQ(sdk.CallCount("LogIn"), signIns);

  // Signing in again is a new identity (another name, say).
  sdk.grantedToken = {"654", {"public_profile"}};
  fb().LogIn(true);
  EXPECT_EQ(RunUntil(*scene, 5).back().userId, "654");
  EXPECT_EQ(fb().myUserId, "654");
}

}  // namespace
}  // namespace eggfall
