// The start sequence against a game server on 127.0.0.1: what is cancelled,
// scheduled, recorded, logged and reported at one start and the next.
#include "notifications/NotificationManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/notifications/NotificationSchedule.h"
#include "platform/notifications/ScriptedNotifications.h"
#include "platform/social/ScriptedSocialNetwork.h"
#include "platform/social/SocialCompletions.h"
#include "platform/web/WebClient.h"
#include "server/ServerManager.h"
#include "services/FacebookManager.h"
#include "support/StubGameServer.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using json = nlohmann::json;
using test::StubGameServer;

// One list element as the server sends it, with texts derived from the id so a test can tell
// elements apart: id 4 gives "Title 4" and "Metin 4". time and deletable are raw JSON, so a test
// can pass a wrong type or a number written as text.
json Element(int id, const std::string& unit, json time, json deletable) {
  return json{{"id", id},
              {"title_en", "Title " + std::to_string(id)},
              {"desc_en", "Text " + std::to_string(id)},
              {"title_tr", "Başlık " + std::to_string(id)},
              {"desc_tr", "Metin " + std::to_string(id)},
              {"time_format", unit},
              {"time", std::move(time)},
              {"s_icon", "icon_0"},
              {"l_icon", "icon_1"},
              {"isDeletable", std::move(deletable)}};
}

// The elements keep their order under "result", and the tests rely on that order for what is sent
// and stored.
std::string List(std::vector<json> elements) {
  return json{{"result", std::move(elements)}}.dump();
}

// 10 March 2027, 10:00:00.000, the device's local time unless a test sets another. Expected fire
// times are counted from here.
constexpr LocalDateTime kTen{2027, 3, 10, 10, 0, 0, 0};

// Holds what outlives an app start: the record, the scripted package and the stub server stay
// while Start replaces the scene, so a second Start sees what the first one stored and scheduled.
// scene is declared after the objects its components use and is therefore destroyed before them.
struct NotificationManagerTest : ::testing::Test {
  test::TestWorld world;
  StubGameServer server;
  CurlWebClient web;
  ScriptedNotifications package;
  GameData record = GameData::ProjectDefaults();
  std::unique_ptr<Scene> scene;
  /// More of the game's scene, built after the two managers, and the social
  /// network's completions when it has one.
  std::function<void(Scene&)> more;
  SocialCompletions* socialCompletions = nullptr;

  NotificationManagerTest() {
    world.settings.serverUrl = server.url();
    world.settings.serverKey = StubGameServer::kKey;
    world.services.web = &web;
    world.services.notifications = &package;
    world.device.SetLocalNow(kTen);
    world.device.SetSystemLanguage("English");
    record.nonLoggedInId = "0b7c3f1e-guest";
  }

  // One app start: a fresh scene, run until the list and every report it
  // started have been answered.
  void Start() {
    // The old scene goes first, so anything its teardown logs or calls is wiped with the records
    // below. Clearing keeps the answers set on the server and the notifications still scheduled in
    // the package, which is what lets a test call Start again with the same list.
    scene.reset();
    package.ClearRecord();
    server.Clear();
    world.log.Clear();
    scene = std::make_unique<Scene>(world.services, [&](Scene& s) {
      // The manager works on the fixture's own record, so the tests can fill it before a start and
      // read it afterwards.
      s.CreateObject("GameManager").AddComponent<GameManager>().gameData = &record;
      s.CreateObject("NotificationManager").AddComponent<NotificationManager>();
      // The server client the reports take their address and key from.
      s.CreateObject("ServerManager").AddComponent<ServerManager>();
      if (more)
        more(s);
    });
    scene->AddSystem(std::make_unique<WebSystem>(web));
    if (socialCompletions)
      scene->AddSystem(std::make_unique<SocialSystem>(*socialCompletions));
    scene->Load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One idle frame is not enough, because the answered list starts the reports only afterwards.
    // The loop wants three idle frames in a row and does not count frame 0, so it runs at least
    // four frames; a new request sets quiet back to 0.
    int quiet = 0;
    for (int frame = 0; quiet < 3 && std::chrono::steady_clock::now() < deadline; ++frame) {
      world.Run(*scene, 1);
      quiet = frame >= 1 && web.outstanding() == 0 ? quiet + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal failure here leaves only Start, not the test that called it, so the checks after the
    // call still run.
    ASSERT_EQ(web.outstanding(), 0) << "requests still running";
  }

  // In the order of sending, repeated ids included.
  std::vector<int> SentIds() const {
    std::vector<int> ids;
    for (const auto& s : package.sent())
      ids.push_back(s.id);
    return ids;
  }
  // The id travels as text in the request. A report without a number there makes stoi throw, which
  // fails the test.
  std::vector<int> ReportedIds(const std::string& action) const {
    std::vector<int> ids;
    for (const auto& r : server.seen(action))
      ids.push_back(std::stoi(r.value("notification_Id")));
    // The reports run side by side, so they reach the server in any order.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Id and isDeletable of each stored notification, in stored order.
  std::vector<std::pair<int, bool>> Stored() const {
    std::vector<std::pair<int, bool>> out;
    for (const auto& n : record.notificationsANDROID)
      out.emplace_back(n.id, n.isDeletable);
    return out;
  }
  // The prefix is followed directly by the text, with no space, and only Info entries count.
  bool Logged(const std::string& text) const {
    return world.log.Contains(LogLevel::Info, "<Notification Manager>" + text);
  }
  // Position of the first log entry containing the fragment, or -1 when there is none. Comparing
  // two positions shows which entry was logged first.
  int Index(const std::string& fragment) const {
    const auto& entries = world.log.entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].text.find(fragment) != std::string::npos)
        return static_cast<int>(i);
    return -1;
  }
};

TEST_F(NotificationManagerTest, FirstStartNextStartAndAnUndeletableTurningDeletable) {
  // 7 comes before 3 on purpose: sending and storing must follow the list, not the size of the
  // ids.
  server.Answer("getNotifications",
                List({Element(7, "HOURS", 2, false), Element(3, "HOURS", 2, true)}));
  Start();
  // The channel is registered before anything is scheduled on it, and the opening intent is read
  // next.
  const std::vector<std::string> firstCalls(package.calls().begin(), package.calls().begin() + 2);
  EXPECT_EQ(firstCalls, (std::vector<std::string>{"register android_channel", "intent"}));
  ASSERT_EQ(package.channels().size(), 1u);
  const NotificationChannel& channel = package.channels()[0];
  EXPECT_EQ(channel.name, "Android Channel");
  EXPECT_EQ(channel.description, "Generic Notifications");
  EXPECT_EQ(channel.importance, 3);
  EXPECT_EQ(channel.lockScreenVisibility, 0);
  EXPECT_EQ(SentIds(), (std::vector<int>{7, 3}));
  for (const auto& s : package.sent()) {
    EXPECT_EQ(s.channelId, "android_channel");
    // 10:00 plus 2 HOURS is 12:00 for both elements.
    EXPECT_EQ(FormatLocalDateTime(s.notification.fireTime), "2027-03-10T12:00:00.000");
    // The payload is the same for each notification whatever its id. The size check pins its exact
    // spelling, spaces included.
    EXPECT_EQ(s.notification.intentData, R"({"title": "Notification 1", "data": "200"})");
    EXPECT_EQ(s.notification.intentData.size(), 42u);
    EXPECT_EQ(s.notification.smallIcon, "icon_0");
    EXPECT_EQ(s.notification.largeIcon, "icon_1");
  }
  EXPECT_EQ(Stored(), (std::vector<std::pair<int, bool>>{{7, false}, {3, true}}));
  EXPECT_EQ(record.notificationsANDROID[0].timeFormat, NotificationTimeFormat::HOURS);
  EXPECT_EQ(record.notificationsANDROID[1].title, "Title 3");
  EXPECT_EQ(record.notificationsANDROID[1].text, "Text 3");
  EXPECT_TRUE(Logged("Notification has created with ID:7 and sent to Notification Center!"));
  EXPECT_TRUE(Logged("Notification has created with ID:3 and sent to Notification Center!"));
  EXPECT_EQ(ReportedIds("notificationSent"), (std::vector<int>{3, 7}));
  EXPECT_EQ(world.log.Count("Notification SENT info has posted to Server!"), 2);
  EXPECT_TRUE(server.seen("notificationClicked").empty()) << "opened from its icon";
  EXPECT_TRUE(package.cancelled().empty());

  // The next start, an hour later, with the same list.
  world.device.SetLocalNow(LocalDateTime{2027, 3, 10, 11, 0, 0, 0});
  Start();
  // Only 3 was stored as deletable, so only 3 is cancelled before the new list is handled. 7 stays
  // in the record, and finding it there keeps it from being scheduled and reported again.
  EXPECT_EQ(package.cancelled(), std::vector<int>{3});
  EXPECT_TRUE(Logged("Notification with ID:3 will be deleted!"));
  EXPECT_FALSE(world.log.Contains("ID:7 will be deleted"));
  EXPECT_TRUE(Logged("Already have undeletable notification with ID:7 at the Game Data!"));
  EXPECT_EQ(SentIds(), std::vector<int>{3});
  // 3 is scheduled anew from the current time: 11:00 plus 2 hours is 13:00.
  EXPECT_EQ(FormatLocalDateTime(package.sent()[0].notification.fireTime),
            "2027-03-10T13:00:00.000");
  EXPECT_EQ(ReportedIds("notificationSent"), std::vector<int>{3});
  EXPECT_EQ(Stored(), (std::vector<std::pair<int, bool>>{{7, false}, {3, true}}));
  EXPECT_EQ(package.scheduled().count(7), 1u) << "the undeletable one stays scheduled";

  // The server now lists 7 as deletable.
  server.Answer("getNotifications", List({Element(7, "HOURS", 2, true)}));
  Start();
  // The order shows the two steps: 3 is cancelled as a stored deletable one at the start, 7 only
  // once the list shows it as deletable. 3 is missing from this list, so the record ends up
  // holding 7 alone.
  EXPECT_EQ(package.cancelled(), (std::vector<int>{3, 7}));
  EXPECT_TRUE(Logged("Undeletable notification with ID:7 will be changed with deletable one!"));
  EXPECT_EQ(SentIds(), std::vector<int>{7});
  EXPECT_EQ(Stored(), (std::vector<std::pair<int, bool>>{{7, true}}));
  EXPECT_EQ(ReportedIds("notificationSent"), std::vector<int>{7});
}

TEST_F(NotificationManagerTest, TurkishDevicesGetTheTurkishTexts) {
  struct Case {
    const char* language;
    const char* title;
    const char* text;
  };
  // German stands for the languages without texts of their own, which get the English ones.
  const Case cases[] = {{"Turkish", "Başlık 4", "Metin 4"},
                        {"English", "Title 4", "Text 4"},
                        {"German", "Title 4", "Text 4"}};
  // The element is deletable, so each start cancels it and schedules it again with the texts of
  // the current language. An undeletable one would be kept from the first case and nothing would
  // be sent in the later ones.
  server.Answer("getNotifications", List({Element(4, "MINUTES", 5, true)}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    world.device.SetSystemLanguage(c.language);
    Start();
    ASSERT_EQ(package.sent().size(), 1u);
    EXPECT_EQ(package.sent()[0].notification.title, c.title);
    EXPECT_EQ(package.sent()[0].notification.text, c.text);
    EXPECT_EQ(record.notificationsANDROID.back().title, c.title);
  }
}

TEST_F(NotificationManagerTest, MonthsAreCalendarSteps) {
  // 31 January plus one month has no matching day, so it falls on the last day of February, the
  // 28th in 2027. A fixed 30 days would give 2 March instead.
  world.device.SetLocalNow(LocalDateTime{2027, 1, 31, 9, 30, 0, 0});
  server.Answer("getNotifications",
                List({Element(8, "MONTHS", 1, true), Element(9, "YEARS", "1", true)}));
  Start();
  ASSERT_EQ(package.sent().size(), 2u);
  EXPECT_EQ(FormatLocalDateTime(package.sent()[0].notification.fireTime),
            "2027-02-28T09:30:00.000");
  EXPECT_EQ(FormatLocalDateTime(package.sent()[1].notification.fireTime),
            "2028-01-31T09:30:00.000");
}

// Each bad member ends the routine at its element: the first element stays
// scheduled and the third is never reached.
TEST_F(NotificationManagerTest, AnUnreadableMemberEndsTheList) {
  // what only names the case in a failure message; bad is the middle element of the list.
  struct Case {
    const char* what;
    json bad;
  };
  // Each bad element differs from a readable one in a single member, so a failure points at that
  // member.
  json twoLs = Element(2, "MILLISECONDS", 5, true);
  json badTime = Element(2, "SECONDS", "2h", true);
  json badFlag = Element(2, "SECONDS", 5, "yes");
  json badId = Element(2, "SECONDS", 5, true);
  badId["id"] = "two";
  json lowerCase = Element(2, "seconds", 5, true);
  const Case cases[] = {{"MILLISECONDS with two L's", twoLs},
                        {"time not an integer", badTime},
                        {"isDeletable not a boolean", badFlag},
                        {"id not an integer", badId},
                        {"unit in lower case", lowerCase}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left id 1 in the record. Clearing it makes each case begin like a first
    // start.
    record.notificationsANDROID.clear();
    // MILISECONDS with one L is the spelling the list is read with, so the first element is good:
    // 10:00:00.000 plus 500 gives 10:00:00.500.
    server.Answer("getNotifications", List({Element(1, "MILISECONDS", 500, true), c.bad,
                                            Element(3, "SECONDS", 5, true)}));
    Start();
    EXPECT_EQ(SentIds(), std::vector<int>{1});
    EXPECT_EQ(Stored(), (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(ReportedIds("notificationSent"), std::vector<int>{1});
    EXPECT_EQ(FormatLocalDateTime(package.sent()[0].notification.fireTime),
              "2027-03-10T10:00:00.500");
  }
}

TEST_F(NotificationManagerTest, AnUnknownUnitNumberSkipsOnlyItsElement) {
  // A unit may also be given by its number. 7 reads as a number but matches no unit, so this
  // element is skipped with a warning and the list goes on, unlike an unreadable name, which ends
  // it.
  json seven = Element(1, "7", 5, true);
  json numbered = Element(3, "3", 1, true);  // HOURS by number
  server.Answer("getNotifications", List({seven, Element(2, "DAYS", 1, true), numbered}));
  Start();
  EXPECT_EQ(SentIds(), (std::vector<int>{2, 3}));
  EXPECT_TRUE(world.log.Contains(LogLevel::Warning, "unknown time unit 7"));
  // The skipped element leaves no gap, so the first one sent is id 2, one day after 10 March.
  EXPECT_EQ(FormatLocalDateTime(package.sent()[0].notification.fireTime),
            "2027-03-11T10:00:00.000");
  EXPECT_EQ(FormatLocalDateTime(package.sent()[1].notification.fireTime),
            "2027-03-10T11:00:00.000");
}

TEST_F(NotificationManagerTest, TheSameDeletableIdTwiceIsScheduledTwice) {
  // Deletable elements are not checked against each other, so both are sent, stored and reported.
  server.Answer("getNotifications",
                List({Element(5, "SECONDS", 10, true), Element(5, "SECONDS", 20, true)}));
  Start();
  EXPECT_EQ(SentIds(), (std::vector<int>{5, 5}));
  EXPECT_EQ(Stored(), (std::vector<std::pair<int, bool>>{{5, true}, {5, true}}));
  // The package keeps one entry per id, so only the later time remains: 10:00:00 plus 20 seconds.
  EXPECT_EQ(FormatLocalDateTime(package.scheduled().at(5).notification.fireTime),
            "2027-03-10T10:00:20.000")
      << "the second replaces the first under the same id";
  EXPECT_EQ(ReportedIds("notificationSent"), (std::vector<int>{5, 5}));
}

TEST_F(NotificationManagerTest, ALongListSchedulesAtMost64WithOneWarning) {
  std::vector<json> elements;
  // 70 elements against a limit of 64: the first 64 are scheduled and stored, and a single warning
  // covers the remaining 6.
  for (int id = 1; id <= 70; ++id)
    elements.push_back(Element(id, "DAYS", 1, true));
  server.Answer("getNotifications", List(elements));
  Start();
  ASSERT_EQ(package.sent().size(), 64u);
  EXPECT_EQ(package.sent().back().id, 64);
  EXPECT_EQ(record.notificationsANDROID.size(), 64u);
  EXPECT_EQ(world.log.Count("notifications; the last 6 are not scheduled"), 1);
}

TEST_F(NotificationManagerTest, FireTimesPastTheCalendarAreSkipped) {
  server.Answer("getNotifications",
                List({Element(1, "YEARS", 2147483647, true), Element(2, "HOURS", 1, true)}));
  Start();
  EXPECT_EQ(SentIds(), std::vector<int>{2});
  EXPECT_TRUE(world.log.Contains(LogLevel::Warning, "Notification with ID:1 would fire"));
}

TEST_F(NotificationManagerTest, ThreeSentReportsCarryTheirOwnIdsAndSignatures) {
  world.device.SetLocalNow(std::nullopt);  // the real clock: every report reads it
  server.Answer("getNotifications",
                List({Element(11, "HOURS", 1, true), Element(12, "HOURS", 1, true),
                      Element(13, "HOURS", 1, true)}));
  Start();
  const auto reports = server.seen("notificationSent");
  ASSERT_EQ(reports.size(), 3u);
  // Sets drop duplicates, so three entries in each prove that no report repeated the id or the
  // signature of another.
  std::set<std::string> signatures;
  std::set<int> ids;
  for (const auto& r : reports) {
    EXPECT_TRUE(r.verified.accepted()) << r.verified.error;
    EXPECT_EQ(r.value("user_Id"), "0b7c3f1e-guest");
    EXPECT_FALSE(r.value("time").empty());
    signatures.insert(r.apiKey());
    ids.insert(std::stoi(r.value("notification_Id")));
  }
  EXPECT_EQ(signatures.size(), 3u);
  EXPECT_EQ(ids, (std::set<int>{11, 12, 13}));
  // The request for the list is signed too, and is made once per start.
  const auto pulls = server.seen("getNotifications");
  ASSERT_EQ(pulls.size(), 1u);
  EXPECT_TRUE(pulls[0].verified.accepted()) << pulls[0].verified.error;
}

TEST_F(NotificationManagerTest, OpeningThroughNotification12SendsOneClickedReport) {
  package.SetLastIntent(NotificationIntent{12, NotificationManager::kIntentData});
  Start();
  const auto clicked = server.seen("notificationClicked");
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_TRUE(clicked[0].verified.accepted()) << clicked[0].verified.error;
  EXPECT_EQ(clicked[0].value("notification_Id"), "12");
  EXPECT_EQ(clicked[0].value("user_Id"), "0b7c3f1e-guest");
  // The address is logged before the line that says the report was posted, so the two positions
  // must be in that order.
  const int url = Index("<Notification Manager>" + server.url() +
                        "/tavolin/gameNotificationsAndroid.php?action=notificationClicked&apiKey=");
  // The spelling RECIEVED is the one the manager logs, and the search has to match it.
  const int done = Index("<Notification Manager>Notification RECIEVED info has posted to Server!");
  // Fatal on purpose: url is used as an index into the entries below and would be -1 if the
  // address was not logged.
  ASSERT_GE(url, 0);
  ASSERT_GE(done, 0);
  EXPECT_LT(url, done);
  EXPECT_NE(world.log.entries()[url].text.find("&notification_Id=12&time="), std::string::npos);
}

TEST_F(NotificationManagerTest, ReportsGoUnderTheGuestIdThenUnderAStoredSocialId) {
  server.Answer("getNotifications", List({Element(1, "HOURS", 1, true)}));
  package.SetLastIntent(NotificationIntent{1, NotificationManager::kIntentData});
  Start();
  // The request for the list is left out, as the user id is only checked on reports.
  for (const auto& r : server.seen()) {
    if (r.action() != "getNotifications") {
      EXPECT_EQ(r.value("user_Id"), "0b7c3f1e-guest") << r.action();
    }
  }
  // A sign-in stored the social id; the player is signed out again.
  record.userId = "10215566778899";
  Start();
  int reports = 0;
  for (const auto& r : server.seen()) {
    if (r.action() == "getNotifications")
      continue;
    ++reports;
    EXPECT_TRUE(r.verified.accepted()) << r.verified.error;
    EXPECT_EQ(r.value("user_Id"), "10215566778899") << r.action();
  }
  // One sent report for the listed notification and one clicked report for the opening intent. The
  // count keeps the loop from passing with nothing to check.
  EXPECT_EQ(reports, 2);
}

// The same through the game's real sign-in: the social id it stores is kept
// for the reports of later starts, also once the player is signed out.
TEST_F(NotificationManagerTest, ReportsFollowTheIdTheSocialSignInStored) {
  ScriptedSocialNetwork social;
  world.services.social = &social;
  // Has to be set before Start, which adds the system delivering these completions only when the
  // pointer is not null.
  socialCompletions = &social.completions();
  more = [](Scene& s) {
    s.CreateObject("FacebookManager").AddComponent<FacebookManager>();
    s.CreateObject("ServerManager").AddComponent<ServerManager>();
  };
  server.Answer("getNotifications", List({Element(1, "HOURS", 1, true)}));
  Start();
  ASSERT_EQ(server.seen("notificationSent").size(), 1u);
  EXPECT_EQ(server.seen("notificationSent")[0].value("user_Id"), "0b7c3f1e-guest");

  ASSERT_NE(FacebookManager::Instance, nullptr);
  // The sign-in completes over frames, so the scene runs on until the id has reached the record.
  FacebookManager::Instance->LogIn(true);
  world.Run(*scene, 30);
  ASSERT_EQ(record.userId, social.grantedToken.userId);

  // Only the record carries the id into the next start now: the player is signed out and Start
  // builds a new scene.
  social.SignOut();
  social.Relaunch();
  Start();
  const auto sent = server.seen("notificationSent");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("user_Id"), social.grantedToken.userId);
  EXPECT_TRUE(sent[0].verified.accepted()) << sent[0].verified.error;
}

TEST_F(NotificationManagerTest, AnAnswerThatIsNotJsonSchedulesNothingAfterTheCancels) {
  // A deletable notification left from an earlier start. It is cancelled and removed from the
  // record even though the answer brings nothing to replace it.
  record.notificationsANDROID.push_back(
      {true, 3, "t", "x", "icon_0", "icon_1", NotificationTimeFormat::HOURS});
  server.Answer("getNotifications", "<html>busy</html>");
  Start();
  EXPECT_EQ(package.cancelled(), std::vector<int>{3});
  EXPECT_TRUE(package.sent().empty());
  EXPECT_TRUE(record.notificationsANDROID.empty());
  EXPECT_FALSE(world.log.Contains(LogLevel::Error, ""));
}

// The address is the server client's, however the settings spell it.
TEST_F(NotificationManagerTest, ABaseAddressEndingInASlashReachesTheScript) {
  // The script's path begins with a slash itself, so plain joining would put two in a row.
  world.settings.serverUrl = server.url() + "/";
  server.Answer("getNotifications", List({Element(4, "HOURS", 1, true)}));
  Start();
  EXPECT_EQ(SentIds(), std::vector<int>{4});
  EXPECT_EQ(ReportedIds("notificationSent"), std::vector<int>{4});
  EXPECT_TRUE(Logged("Notification SENT info has posted to Server!"));
}

// An error status is a failed request, whatever the body holds: the list
// schedules nothing, and a report that was refused does not say it posted.
TEST_F(NotificationManagerTest, AnErrorStatusIsAFailureForTheListAndTheReports) {
  // scheduled is how many notifications the start still sends to the package, and logged is the
  // warning expected for the failed request.
  struct Case {
    const char* action;
    int status;
    int scheduled;
    const char* logged;
  };
  for (const Case c :
       {Case{"getNotifications", 503, 0, "The notification list was not given (HTTP 503)"},
        Case{"notificationSent", 403, 1, "The SENT report of notification 4 failed (HTTP 403)"}}) {
    // A status stays set on the server from one case to the next, so both go back to 200 before
    // the case sets its own.
    server.Status("getNotifications", 200);
    server.Status("notificationSent", 200);
    server.Status(c.action, c.status);
    record.notificationsANDROID.clear();
    server.Answer("getNotifications", List({Element(4, "HOURS", 1, true)}));
    Start();
    // A refused list leaves nothing to schedule, while a refused report comes after the scheduling
    // and does not undo it.
    EXPECT_EQ(static_cast<int>(package.sent().size()), c.scheduled) << c.action;
    EXPECT_TRUE(world.log.Contains(LogLevel::Warning, c.logged)) << c.action;
    EXPECT_FALSE(Logged("Notification SENT info has posted to Server!")) << c.action;
  }
}

}  // namespace
}  // namespace eggfall
