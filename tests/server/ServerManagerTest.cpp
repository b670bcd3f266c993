// The server login, the score upload and the connectivity watch, on the
// whole game scene against a game server on 127.0.0.1.
#include "server/ServerManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include <string>
#include <vector>

#include "game/GameManager.h"
#include "platform/ads/ScriptedAds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/UI_Manager.h"
#include "server/OnlineWorld.h"
#include "server/ServerCall.h"
#include "server/protocol/ApiPassword.h"
#include "services/FacebookManager.h"

namespace eggfall {
namespace {

using test::OnlineWorld;
using test::StubGameServer;

// The entries the server client wrote, in order.
std::vector<std::string> ServerEntries(const Log& log) {
  // Keeps just the entries with the client's prefix. Tests compare the whole list, so a missing,
  // extra or reordered line fails them, while the log lines of other parts of the scene don't
  // matter.
  std::vector<std::string> out;
  for (const LogEntry& e : log.entries())
    if (e.text.starts_with("<Server> "))
      out.push_back(e.text);
  return out;
}

// Fixture for logins and uploads on a running scene. The helpers start a server routine on another
// component, run frames until a log line shows the outcome, then hand back the request the stub
// server saw.
struct ServerManagerTest : ::testing::Test {
  OnlineWorld online;

  void SetUp() override {
    // Set before the start so that the scene comes up with this best. A later 300 means nothing
    // was taken over; 120, 7 or 42 means the server's score was.
    online.record.highscore = 300;
    online.Start();
    online.Frames(2);
    // A failed assert here keeps the test body from running, so server() and caller() are not used
    // on a null instance.
    ASSERT_NE(ServerManager::Instance, nullptr);
    ASSERT_NE(FacebookManager::Instance, nullptr);
  }
  ServerManager& server() { return *ServerManager::Instance; }
  // Routines run on the caller's component, as the sign-in and the game
  // manager start them.
  Component& caller() { return *FacebookManager::Instance; }

  // Fits only logins answered with a success status, because "Logged In" is not written for the
  // others. An answer without a readable score still counts as a success here.
  StubGameServer::Seen LogInAndWait(const std::string& id, const std::string& first,
                                    const std::string& last, const std::string& email = "") {
    // Counted before the routine starts, so the check below holds for this call alone, even when a
    // test logs in several times.
    const std::size_t before = online.server.seen("login").size();
    // Without the clear, the "Logged In" of an earlier login would end the wait before this one
    // was answered.
    online.world.log.Clear();
    caller().StartRoutine(server().LogIn(id, first, last, email));
    EXPECT_TRUE(online.RunUntil([&] { return online.world.log.Contains("<Server> Logged In"); }));
    online.Frames(1);
    auto seen = online.server.seen("login");
    EXPECT_EQ(seen.size(), before + 1);
    // With no request seen, an empty Seen goes back, so the caller's expectations fail instead of
    // back() being called on an empty vector.
    return seen.empty() ? StubGameServer::Seen{} : seen.back();
  }

  void LogInAndWaitFor(const std::string& entry) {
    online.world.log.Clear();
    caller().StartRoutine(server().LogIn("p", "Player", "", ""));
    EXPECT_TRUE(online.RunUntil([&] { return online.world.log.Contains(entry); }));
  }

  // The upload counterpart of LogInAndWait, under the fixed user id "player-1". It waits for the
  // line written after an accepted upload, so tests of refused uploads start the routine
  // themselves.
  StubGameServer::Seen UploadAndWait(int score) {
    const std::size_t before = online.server.seen("updateScore").size();
    online.world.log.Clear();
    caller().StartRoutine(server().UpdateToServer("player-1", score));
    EXPECT_TRUE(
        online.RunUntil([&] { return online.world.log.Contains("Has been posted to Server!"); }));
    auto seen = online.server.seen("updateScore");
    EXPECT_EQ(seen.size(), before + 1);
    return seen.empty() ? StubGameServer::Seen{} : seen.back();
  }
};

TEST_F(ServerManagerTest, GuestLoginSendsAnEmptyLastNameAndTakesTheServersScore) {
  online.server.Answer("login", R"({"result":{"score":120}})");
  GameObject* panel = server().leaderboard;
  ASSERT_NE(panel, nullptr);
  // The leaderboard panel and the main menu are both closed first, so finding them active at the
  // end shows that the login opened them.
  panel->SetActive(false);
  UI_Manager::Instance->CloseMainUI();

  const std::string guest = FacebookManager::Instance->myUserId;
  auto seen = LogInAndWait(guest, "Player", "");
  // The empty last name is still sent as a parameter with nothing after the equals sign, and it is
  // the last one in the query.
  EXPECT_TRUE(seen.target.ends_with("&first_name=Player&last_name=")) << seen.target;
  EXPECT_TRUE(seen.target.starts_with("/tavolin/gameservices2.php?action=login&apiKey="));
  EXPECT_EQ(seen.param("userId"), guest);
  // The signed text is key, action, user id, first name and last name joined without separators.
  // An empty last name adds nothing, so the text ends in "Player".
  EXPECT_EQ(seen.param("apiKey"),
            ApiPassword(std::string(OnlineWorld::kKey) + "login" + guest + "Player"));
  EXPECT_EQ(ServerEntries(online.world.log),
            (std::vector<std::string>{"<Server> Logging.....", "<Server> Logged In",
                                      "<Server> You've a Score of: 120"}));
  EXPECT_EQ(online.record.highscore, 120) << "the server's lower score replaces the local 300";
  EXPECT_TRUE(server().ServerLoggedIn);
  EXPECT_TRUE(UI_Manager::Instance->mainUI->activeSelf());
  EXPECT_TRUE(panel->activeSelf());
}

// Two forms of the same name are in play: percent-encoded in the URL, raw in the signature.
// Signing the encoded form would give a different apiKey.
TEST_F(ServerManagerTest, NamesAreEncodedInTheQueryAndSignedUnchanged) {
  // The score comes as a JSON string here and as a number in the guest test; both forms are
  // accepted.
  online.server.Answer("login", R"({"result":{"score":"7"}})");
  const std::string first = "Ann & Bo=1+2";
  const std::string last = "van der Berg";
  auto seen = LogInAndWait("id 1/2", first, last, "ann@example.org");
  // A bare & would end the parameter early and a bare + could be read back as a space, so they
  // travel as %26 and %2B. Spaces become %20.
  EXPECT_NE(seen.target.find("&first_name=Ann%20%26%20Bo%3D1%2B2&last_name=van%20der%20Berg"),
            std::string::npos)
      << seen.target;
  EXPECT_NE(seen.target.find("&userId=id%201%2F2&"), std::string::npos) << seen.target;
  EXPECT_EQ(seen.param("first_name"), first);
  EXPECT_EQ(seen.param("last_name"), last);
  EXPECT_EQ(seen.param("apiKey"),
            ApiPassword(std::string(OnlineWorld::kKey) + "login" + "id 1/2" + first + last));
  EXPECT_EQ(seen.target.find("example.org"), std::string::npos) << "the e-mail is never sent";
  EXPECT_FALSE(seen.has("email"));
  EXPECT_EQ(online.record.highscore, 7);
}

// A login the server did not answer with a success changes nothing, and
// the log says it failed, whatever the body held.
TEST_F(ServerManagerTest, ALoginThatFailsLeavesTheBestAndSaysSo) {
  struct Case {
    const char* what;
    int status;  // 0: nothing listens
    const char* body;
    const char* outcome;
  };
  // The refusals carry a readable score on purpose: the HTTP status decides, so the 5 and the 6
  // must not reach the record.
  for (const Case c : {Case{"refused connection", 0, "", "<Server> The login failed ("},
                       Case{"503 with a score", 503, R"({"result":{"score":5}})",
                            "<Server> The login failed (HTTP 503)"},
                       Case{"403 with a score", 403, R"({"result":{"score":"6"}})",
                            "<Server> The login failed (HTTP 403)"}}) {
    if (c.status == 0)
      server().serverUrl = "http://127.0.0.1:1";
    else
      online.server.Answer("login", c.status, c.body);
    // Raised by hand so that the false expected below can only come from the failed login clearing
    // it.
    server().ServerLoggedIn = true;
    UI_Manager::Instance->CloseMainUI();
    online.world.log.Clear();
    // Started directly because LogInAndWait waits for "Logged In", which a failed login does not
    // write.
    caller().StartRoutine(server().LogIn("p", "Player", "", ""));
    ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("The login failed"); }))
        << c.what;
    // Gives a stray further entry the chance to appear before the entries are counted.
    online.Frames(2);
    const auto entries = ServerEntries(online.world.log);
    ASSERT_EQ(entries.size(), 2u) << c.what;
    EXPECT_EQ(entries[0], "<Server> Logging.....") << c.what;
    EXPECT_TRUE(entries[1].starts_with(c.outcome)) << c.what << ": " << entries[1];
    EXPECT_FALSE(server().ServerLoggedIn) << c.what;
    EXPECT_EQ(online.record.highscore, 300) << c.what;
    EXPECT_FALSE(UI_Manager::Instance->mainUI->activeSelf()) << "screens are left alone";
    // The refused case pointed the client at a dead port; the cases after it need the stub server
    // again.
    server().serverUrl = online.server.url();
  }
}

// A busy server's 429 is waited out for as long as it asks, a bounded
// number of times.
TEST_F(ServerManagerTest, A429IsSentAgainAfterItsRetryAfterAndOnlyAFewTimes) {
  online.server.Answer("login", R"({"result":{"score":42}})");
  // The first login is refused with a Retry-After of two seconds. The one after it gets the score
  // of 42 set above.
  online.server.Busy("login", 1, "2");
  online.world.log.Clear();
  caller().StartRoutine(server().LogIn("p", "Player", "", ""));
  // The game's real time when the refusal was in and when the retry went.
  std::optional<double> refused, retried;
  // The condition doubles as a probe: each time it is checked it notes the game time at which the
  // stub first had one login, then two.
  ASSERT_TRUE(online.RunUntil([&] {
    const double now = online.scene->time().realtimeSinceStartup;
    const std::size_t sent = online.server.seen("login").size();
    if (!refused && sent >= 1)
      refused = now;
    if (!retried && sent >= 2)
      retried = now;
    return online.world.log.Contains("You've a Score of: 42");
  }));
  auto seen = online.server.seen("login");
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_TRUE(refused && retried);
  EXPECT_GE(*retried - *refused, 2.0) << "the second login waited for the Retry-After";
  // The retry repeats the request unchanged, signature included.
  EXPECT_EQ(seen[0].target, seen[1].target);
  EXPECT_EQ(online.record.highscore, 42);

  // A hundred refusals are meant to outlast the client's retries, so it is the client that gives
  // up. The wait of "0" keeps the test short.
  online.server.Busy("updateScore", 100, "0");
  online.world.log.Clear();
  caller().StartRoutine(server().UpdateToServer("p", 8));
  ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("upload failed"); }));
  // One first attempt plus the retries allowed.
  EXPECT_EQ(online.server.seen("updateScore").size(), 1u + ServerCall::kMaxRetries);
  EXPECT_TRUE(online.world.log.Contains("The score upload failed (HTTP 429)"));
}

// An unreadable score is not a failed login: the request succeeded and is logged so, but the flag
// and the local best stay as they were.
TEST_F(ServerManagerTest, AnAnswerWithoutAReadableScoreChangesNothing) {
  struct Case {
    const char* body;
  };
  // In turn: no JSON, no body, a result without a score, a number with a letter after it, and a
  // score outside "result". "12x" must not be read as 12.
  for (const Case c : {Case{"<html>oops</html>"}, Case{""}, Case{R"({"result":{}})"},
                       Case{R"({"result":{"score":"12x"}})"}, Case{R"({"score":5})"}}) {
    online.server.Answer("login", c.body);
    // Starts out false, so it stays false only if the login does not set it.
    server().ServerLoggedIn = false;
    LogInAndWait("p", "Player", "");
    // The missing third line, "You've a Score of", is what tells this outcome from a full login.
    EXPECT_EQ(ServerEntries(online.world.log),
              (std::vector<std::string>{"<Server> Logging.....", "<Server> Logged In"}))
        << c.body;
    EXPECT_FALSE(server().ServerLoggedIn) << c.body;
    EXPECT_EQ(online.record.highscore, 300) << c.body;
  }
}

TEST_F(ServerManagerTest, ALoginDuringARunStillShowsTheMainMenuAndLeavesTheRun) {
  online.server.Answer("login", R"({"result":{"score":"1"}})");
  GameManager& game = *GameManager::Instance;
  game.StartGame();
  // The run has to be under way before the login, so the test waits for the flag instead of
  // counting on StartGame to set it at once.
  ASSERT_TRUE(online.RunUntil([&] { return game.started; }));
  // The menu must be hidden at this point, or finding it active after the login would prove
  // nothing.
  ASSERT_FALSE(UI_Manager::Instance->mainUI->activeSelf());
  LogInAndWait("p", "Player", "");
  EXPECT_TRUE(UI_Manager::Instance->mainUI->activeSelf());
  EXPECT_TRUE(game.started);
  EXPECT_TRUE(UI_Manager::Instance->gameUI->activeSelf());
}

// The number must read the same in the query and in the signed text. For 57 the text after the key
// is "updateScoreplayer-157"; -5 keeps its sign and 2147483647, the largest int, is written out in
// full.
TEST_F(ServerManagerTest, UploadsSignTheScoreAsPlainDecimal) {
  struct Case {
    int score;
    const char* text;
  };
  for (const Case c :
       {Case{0, "0"}, Case{-5, "-5"}, Case{57, "57"}, Case{2147483647, "2147483647"}}) {
    auto seen = UploadAndWait(c.score);
    EXPECT_TRUE(seen.target.ends_with(std::string("&userId=player-1&score=") + c.text))
        << seen.target;
    EXPECT_EQ(seen.param("apiKey"),
              ApiPassword(std::string(OnlineWorld::kKey) + "updateScore" + "player-1" + c.text));
    // Rebuilt from the target the stub received, so the logged URL has to match what was really
    // requested.
    const std::string url = online.server.url() + seen.target;
    EXPECT_EQ(ServerEntries(online.world.log),
              (std::vector<std::string>{
                  "<Server> Updating to Server .....", "<Server> " + url,
                  "<Server> Progress Updated on Server",
                  std::string("<Server> ") + c.text + " Has been posted to Server!"}));
  }
}

// The signature depends on nothing but key, action, user and score. A time or a random part in it
// would make these two requests differ.
TEST_F(ServerManagerTest, TwoUploadsOfTheSameScoreCarryTheSameSignature) {
  auto first = UploadAndWait(57);
  auto second = UploadAndWait(57);
  EXPECT_EQ(first.param("apiKey"), second.param("apiKey"));
  EXPECT_EQ(first.target, second.target);
  EXPECT_EQ(first.param("apiKey").size(), 40u);
}

// An upload the server refused, or that never reached it, is not reported
// as posted: the log names what happened, and the score stays owed.
TEST_F(ServerManagerTest, AFailedUploadSaysSoAndStaysOwed) {
  struct Case {
    const char* what;
    int status;  // 0: nothing listens
    const char* outcome;
  };
  for (const Case c : {Case{"refused connection", 0, "The score upload failed ("},
                       Case{"403", 403, "The score upload failed (HTTP 403)"},
                       Case{"500", 500, "The score upload failed (HTTP 500)"}}) {
    if (c.status == 0)
      server().serverUrl = "http://127.0.0.1:1";
    else
      online.server.Answer("updateScore", c.status, "{}");
    // Each case waits for the same "upload failed" text, so the previous case's entry has to go
    // first.
    online.world.log.Clear();
    caller().StartRoutine(server().UpdateToServer("p", 1518));
    ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("upload failed"); }))
        << c.what;
    EXPECT_TRUE(online.world.log.Contains(LogLevel::Warning, c.outcome)) << c.what;
    EXPECT_FALSE(online.world.log.Contains("Progress Updated on Server")) << c.what;
    EXPECT_FALSE(online.world.log.Contains("Has been posted to Server!")) << c.what;
    // The debt is kept under the user id and survives each further failure.
    EXPECT_EQ(server().owedScores().Find("p"), 1518) << c.what;
    server().serverUrl = online.server.url();
  }
  // Taken at last: paid.
  online.server.Answer("updateScore", 200, "{}");
  // A success removes the entry altogether, so Find then gives no value rather than a zero.
  online.world.log.Clear();
  caller().StartRoutine(server().UpdateToServer("p", 1518));
  ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("Has been posted"); }));
  EXPECT_FALSE(server().owedScores().Find("p").has_value());
}

TEST_F(ServerManagerTest, TheSharedKeyIsNeverSentNorLogged) {
  online.server.Answer("login", R"({"result":{"score":1}})");
  LogInAndWait("p", "Player", "");
  UploadAndWait(4);
  // Asked without an action name, the stub returns the login and the upload together.
  for (const auto& seen : online.server.seen())
    EXPECT_EQ(seen.target.find(OnlineWorld::kKey), std::string::npos) << seen.target;
  for (const LogEntry& e : online.world.log.entries())
    EXPECT_EQ(e.text.find(OnlineWorld::kKey), std::string::npos) << e.text;
}

// The connectivity watch.
struct ConnectivityTest : ::testing::Test {
  // There is no SetUp here: each test starts the scene itself, since some must change the
  // reachability or the ad service before the start.
  OnlineWorld online;

  void SetReachable(bool on) {
    online.world.device.SetInternetReachability(on ? NetworkReachability::ReachableViaCarrier
                                                   : NetworkReachability::NotReachable);
  }
  // Looks the overlay up through the current manager on each call. A reload replaces the manager,
  // so a reference kept from before it must not be used afterwards.
  GameObject& overlay() { return *ServerManager::Instance->connectionUI; }
};

TEST_F(ConnectivityTest, StartingOfflineShowsTheOverlayAndReloadsOnceTheConnectionComes) {
  // Offline before the start, which is what makes the later return of the connection reload the
  // scene. A scene that started online is not reloaded.
  SetReachable(false);
  online.Start();
  online.Frames(5);
  ServerManager* first = ServerManager::Instance;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(overlay().activeInHierarchy());
  // Five frames offline give one entry, not one per frame. It is an error and lacks the "<Server>
  // " prefix.
  EXPECT_EQ(online.world.log.Count("No Internet Connection!"), 1);
  EXPECT_TRUE(online.world.log.Contains(LogLevel::Error, "No Internet Connection!"));
  EXPECT_FALSE(online.world.log.Contains("<Server> No Internet"));
  EXPECT_FALSE(first->firstConnection());
  // A mark on the first scene's manager: a new one may well reuse its memory.
  first->logInData = "first scene";

  SetReachable(true);
  online.Frames(1);  // this frame asks for the reload; it happens at its end
  ServerManager* second = ServerManager::Instance;
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->logInData.is_null()) << "the first scene was reloaded";
  EXPECT_FALSE(overlay().activeInHierarchy());
  // Further frames online would bring out a reload that repeats itself.
  online.Frames(10);
  EXPECT_EQ(ServerManager::Instance, second) << "one reload only";
  EXPECT_TRUE(second->firstConnection());
  EXPECT_FALSE(overlay().activeInHierarchy());
  EXPECT_EQ(online.world.log.Count("No Internet Connection!"), 1);
}

TEST_F(ConnectivityTest, LosingTheConnectionInARunPausesItOnceAndRegainingLeavesItPaused) {
  online.Start();
  GameManager& game = *GameManager::Instance;
  UI_Manager& ui = *UI_Manager::Instance;
  game.StartGame();
  ASSERT_TRUE(online.RunUntil([&] { return game.started; }));
  ServerManager* manager = ServerManager::Instance;

  SetReachable(false);
  // One frame is enough for the watch to notice the loss, stop the run, freeze time and show the
  // overlay.
  online.Frames(1);
  EXPECT_FALSE(game.started);
  EXPECT_TRUE(ui.pauseUI->activeSelf());
  EXPECT_EQ(online.scene->timeScale(), 0.0f);
  EXPECT_TRUE(overlay().activeInHierarchy());
  // The player resumes while still offline: the next frame pauses again.
  ui.pauseUI->SetActive(false);
  // Only the panel was closed, while the game itself still counts as not started. The watch
  // therefore finds no run to pause and does not open the panel again.
  online.Frames(5);
  EXPECT_TRUE(overlay().activeInHierarchy());
  EXPECT_FALSE(ui.pauseUI->activeSelf()) << "a paused game is paused once";

  SetReachable(true);
  // The overlay follows the connection, but the pause does not: the player would otherwise be
  // thrown back into a moving run.
  online.Frames(3);
  EXPECT_FALSE(overlay().activeInHierarchy());
  EXPECT_FALSE(game.started) << "the game stays paused until the player resumes it";
  EXPECT_EQ(online.scene->timeScale(), 0.0f);
  EXPECT_EQ(ServerManager::Instance, manager) << "no reload after an online start";
  EXPECT_TRUE(manager->haveConnection());
}

// Ads that failed to load while offline come back with the connection: a new
// rewarded and a new interstitial ad are made and asked to load, once per
// regained connection, not every frame while it lasts.
TEST_F(ConnectivityTest, RegainingTheConnectionReloadsBothAdsOnce) {
  ScriptedAds ads;
  online.world.services.ads = &ads;
  online.Start();
  online.Frames(3);
  // The start makes ads of its own, so the test compares with these counts rather than with fixed
  // numbers.
  const std::size_t rewarded = ads.rewardedAds.size();
  const std::size_t interstitials = ads.interstitialAds.size();

  SetReachable(false);
  online.Frames(3);
  EXPECT_EQ(ads.rewardedAds.size(), rewarded) << "nothing is reloaded while offline";
  EXPECT_EQ(ads.interstitialAds.size(), interstitials);

  SetReachable(true);
  // Five frames online must add one ad of each kind; reloading on every frame would add more.
  online.Frames(5);
  ASSERT_EQ(ads.rewardedAds.size(), rewarded + 1);
  ASSERT_EQ(ads.interstitialAds.size(), interstitials + 1);
  EXPECT_EQ(ads.latestRewarded()->requests.size(), 1u) << "the new rewarded ad is loading";
  EXPECT_EQ(ads.latestInterstitial()->requests.size(), 1u) << "the new interstitial is loading";
  // The ads are local to this test and go away before the fixture's world does, so the world must
  // not keep pointing at them.
  online.world.services.ads = nullptr;
}

// The counterpart to losing the connection in a run: the overlay appears here too, but with no run
// there is nothing to pause, and time keeps its scale of 1.
TEST_F(ConnectivityTest, LosingTheConnectionInTheMainMenuPausesNothing) {
  online.Start();
  online.Frames(2);
  UI_Manager& ui = *UI_Manager::Instance;
  SetReachable(false);
  online.Frames(3);
  EXPECT_TRUE(overlay().activeInHierarchy());
  EXPECT_FALSE(ui.pauseUI->activeSelf());
  EXPECT_EQ(online.scene->timeScale(), 1.0f);
  EXPECT_TRUE(ui.mainUI->activeSelf());
}

TEST_F(ConnectivityTest, TheOverlayDrawsOverEveryScreenWithReadableText) {
  online.Start();
  // Losing the connection in a run opens the pause screen as well, which gives the overlay another
  // screen to cover.
  GameManager::Instance->StartGame();
  ASSERT_TRUE(online.RunUntil([&] { return GameManager::Instance->started; }));
  SetReachable(false);
  online.Frames(1);
  ASSERT_TRUE(UI_Manager::Instance->pauseUI->activeInHierarchy());
  UiLayout layout;
  layout.Compute(*online.scene, {540, 960});
  const auto& elements = layout.elements();
  ASSERT_FALSE(elements.empty());
  // Everything drawn after the overlay's backdrop belongs to the overlay.
  const GameObject* backdrop = &overlay();
  std::size_t at = 0;
  // The elements come in drawing order. If the backdrop is not among them, the index ends at the
  // size and the assert below fails.
  while (at < elements.size() && elements[at].object != backdrop)
    ++at;
  ASSERT_LT(at, elements.size());
  int texts = 0;
  for (std::size_t i = at; i < elements.size(); ++i) {
    const GameObject* o = elements[i].object;
    // Climbs the parents until it meets the backdrop or runs out of them. Null means the element
    // belongs to another screen; the backdrop itself passes without a step.
    while (o && o != backdrop)
      o = o->parent();
    EXPECT_EQ(o, backdrop) << elements[i].object->name() << " draws over the overlay";
    if (const auto* text = elements[i].object->GetComponent<UiText>()) {
      ++texts;
      // The size on screen is the font size times the layout's scale: at a scale of 0.5, for
      // example, a text needs a font size of 40 to reach 20.
      EXPECT_GE(text->fontSize * layout.scale(), 20.0f) << text->text;
      EXPECT_FALSE(text->text.empty());
    }
  }
  // Without this, an overlay that has no text at all would pass the loop above.
  EXPECT_GE(texts, 1);
  const ScreenRect* rect = layout.RectOf(backdrop);
  ASSERT_NE(rect, nullptr);
  // The backdrop must be at least as large as the screen size given to Compute.
  EXPECT_GE(rect->w, 540.0f);
  EXPECT_GE(rect->h, 960.0f);
}

}  // namespace
}  // namespace eggfall
