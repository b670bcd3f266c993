// Delivery through a real session bus: each test runs again on a private
// bus (dbus-run-session) with a notification service of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ChildProcess.h"
#include "FakeNotificationService.h"
#include "notifications/NotificationManager.h"
#include "platform/notifications/desktop/DesktopNotifications.h"
#include "support/StubGameServer.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::FakeNotificationService;

// The size check has to come first: the subtraction is unsigned, so a text shorter than `end`
// would wrap to a huge position and `compare` would throw.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Drives `desktop` from the test's own thread: each round polls once, then asks `done`, then
// sleeps 5 ms. The condition is tested right after a poll, so it sees what that poll brought in.
// False means the time ran out, and callers assert on the result so that a silent service fails
// the test instead of hanging it.
template <class Done>
bool PollUntil(DesktopNotifications& desktop, Done done, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    desktop.Poll();
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Schedules as a game whose data folder is below `home` (XDG_DATA_HOME) would.
void ScheduleAsTheGameWould(const test::TempDir& home,
                            const std::vector<std::pair<int, LocalNotification>>& entries) {
  // All objects here are local and gone on return, so the schedule on disk is what the child
  // process later finds.
  Log log;
  log.SetEcho(false);
  SystemDevice device(log);
  Settings settings;
  // The folder must be `home` plus "/eggfall", because the child is given `home` as XDG_DATA_HOME
  // and looks for its schedule below that same folder.
  DesktopNotifications desktop(log, device, home.str() + "/eggfall", settings.assetsDir);
  for (const auto& [id, notification] : entries)
    desktop.SendNotification(notification, "android_channel", id);
}

// Follows one notification in both directions: the desktop object calls Notify on the service, and
// the service's ActionInvoked signal comes back as `onPlay` with the game's own id.
TEST(DesktopDeliveryTest, ADueNotificationReachesTheServiceAndPlayComesBack) {
  // In the first process this starts the child and returns, so nothing below runs there. The child
  // runs the same test, finds itself on the private bus and goes on.
  if (!test::OnPrivateBus())
    return test::RunOnPrivateBus();
  FakeNotificationService service;
  ASSERT_TRUE(service.ready());
  test::TestWorld world;
  // The clock is pinned to noon, which makes the 11:59 entry due and leaves the 13:00 entry an
  // hour away, whatever the real time is.
  world.device.SetLocalNow(LocalDateTime{2027, 5, 1, 12, 0, 0, 0});
  DesktopNotifications desktop(world.log, world.device, world.dataDir.str(),
                               world.settings.assetsDir);
  std::vector<int> played;
  desktop.onPlay = [&](int id) { played.push_back(id); };

  desktop.SendNotification({"Eggs are falling",
                            "<b>Catch</b> them & win",
                            "icon_0",
                            "icon_1",
                            {2027, 5, 1, 11, 59, 0, 0},
                            NotificationManager::kIntentData},
                           "android_channel", 7);
  desktop.SendNotification({"Later", "Not yet", "icon_0", "icon_1", {2027, 5, 1, 13, 0, 0, 0}, ""},
                           "android_channel", 8);
  ASSERT_TRUE(PollUntil(desktop, [&] { return service.notices().size() == 1; }));
  // Copied by value because `notices()` returns a temporary vector; a reference to its element
  // would dangle after this statement.
  const auto notice = service.notices()[0];
  // An assertion that stops the test, since `at("image-path")` further down would throw if the
  // hint were absent.
  ASSERT_EQ(notice.hints.count("image-path"), 1u);
  EXPECT_EQ(notice.appName, "Eggfall");
  EXPECT_EQ(notice.summary, "Eggs are falling");
  EXPECT_EQ(notice.body, "&lt;b&gt;Catch&lt;/b&gt; them &amp; win")
      << "the service reads markup, so the text is escaped";
  // Actions travel as one flat list of key and label pairs, so these four strings are two actions,
  // "default" and "play", both labelled Play.
  EXPECT_EQ(notice.actions, (std::vector<std::string>{"default", "Play", "play", "Play"}));
  // The small icon is sent as the application icon and the large one as the image hint, each as a
  // path ending in the notifications folder's file.
  EXPECT_TRUE(EndsWith(notice.appIcon, "/notifications/icon_0.png")) << notice.appIcon;
  EXPECT_TRUE(EndsWith(notice.hints.at("image-path"), "/notifications/icon_1.png"));

  // This only queues the press. The service's thread emits the signal on its next round, and the
  // game side notices it while polling, hence the wait that follows.
  service.Press(notice.id, "play");
  ASSERT_TRUE(PollUntil(desktop, [&] { return !played.empty(); }));
  // The callback must get 7, the id the game scheduled with, not the id the service gave the
  // notice (40 for its first one).
  EXPECT_EQ(played, std::vector<int>{7});

  // Cancelling a notification on show takes it down.
  desktop.CancelNotification(7);
  ASSERT_TRUE(PollUntil(desktop, [&] { return !service.closed().empty(); }));
  // Here it is the other way round: cancelling game id 7 has to reach the service as the notice's
  // own id.
  EXPECT_EQ(service.closed(), std::vector<std::uint32_t>{notice.id});
  EXPECT_EQ(service.notices().size(), 1u) << "shown once; the later one is not due";
  EXPECT_FALSE(world.log.Contains(LogLevel::Error, ""));
}

TEST(DesktopDeliveryTest, TheDeliveryCommandShowsWhatIsDueAndPlayStartsTheGame) {
  if (!test::OnPrivateBus())
    return test::RunOnPrivateBus();
  FakeNotificationService service("play");
  ASSERT_TRUE(service.ready());
  test::StubGameServer server;
  test::TempDir home;
  ScheduleAsTheGameWould(
      home, {{12,
              {"Eggs are falling",
               "Come and catch them",
               "icon_0",
               "icon_1",
               {2020, 1, 1, 0, 0, 0, 0},
               NotificationManager::kIntentData}},
             {13, {"Much later", "No", "icon_0", "icon_1", {2999, 1, 1, 0, 0, 0, 0}, ""}}});
  std::string output;
  const int status = test::RunProgram(
      {test::GameBinary(), "--deliver-notifications", "--headless", "--frames", "20000"},
      {{"XDG_DATA_HOME", home.str()},
       {"EGGFALL_SERVER_URL", server.url()},
       {"EGGFALL_SERVER_KEY", test::StubGameServer::kKey}},
      120, &output);
  ASSERT_EQ(status, 0) << output;
  ASSERT_EQ(service.notices().size(), 1u) << output;
  EXPECT_EQ(service.notices()[0].summary, "Eggs are falling");
  EXPECT_EQ(service.notices()[0].body, "Come and catch them");
  EXPECT_NE(output.find("Play pressed on notification 12; starting the game"), std::string::npos)
      << output;
  // The game itself then ran, opened through notification 12.
  const std::string clickedUrl = "<Notification Manager>" + server.url() +
                                 "/tavolin/gameNotificationsAndroid.php?action=notificationClicked";
  EXPECT_NE(output.find(clickedUrl), std::string::npos) << output;
  const auto clicked = server.seen("notificationClicked");
  ASSERT_EQ(clicked.size(), 1u) << output;
  EXPECT_TRUE(clicked[0].verified.accepted()) << clicked[0].verified.error;
  EXPECT_EQ(clicked[0].value("notification_Id"), "12");
}

TEST(DesktopDeliveryTest, ThePrivateBusStartsNoServiceOnDemand) {
  // Otherwise a notification daemon installed on the machine would be started
  // in place of the test's own service, or of none.
  if (!test::OnPrivateBus())
    return test::RunOnPrivateBus();
  std::string output;
  ASSERT_EQ(
      test::RunProgram({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames"},
                       {}, 30, &output),
      0)
      << output;
  // The bus itself is the one name it can start.
  std::size_t names = 0;
  for (std::size_t at = output.find("string \""); at != std::string::npos;
       at = output.find("string \"", at + 1))
    ++names;
  EXPECT_EQ(names, 1u) << output;
  EXPECT_NE(output.find("string \"org.freedesktop.DBus\""), std::string::npos) << output;
}

// A notification that falls due while no service runs is not lost: the
// delivery run logs and exits, and the next run, with a service, shows it.
TEST(DesktopDeliveryTest, WithoutAServiceTheNotificationStaysDueForTheNextRun) {
  if (!test::OnPrivateBus())
    return test::RunOnPrivateBus();
  test::TempDir home;
  ScheduleAsTheGameWould(home,
                         {{3, {"Due", "Now", "icon_0", "icon_1", {2020, 1, 1, 0, 0, 0, 0}, ""}}});
  std::string output;
  int status = test::RunProgram({test::GameBinary(), "--deliver-notifications"},
                                {{"XDG_DATA_HOME", home.str()}}, 60, &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("1 notification is due"), std::string::npos) << output;
  EXPECT_NE(output.find("the notification service did not show it"), std::string::npos) << output;
  EXPECT_NE(output.find("stays due until a notification service shows it"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;

  // The desktop's service is up at the next run: it shows the notification.
  FakeNotificationService service;
  ASSERT_TRUE(service.ready());
  std::thread second([&] {
    status = test::RunProgram({test::GameBinary(), "--deliver-notifications"},
                              {{"XDG_DATA_HOME", home.str()}}, 60, &output);
  });
  const bool shown = service.WaitForNotices(1, 30);
  // Dismissed: the run has nothing left to wait for.
  if (shown)
    service.Dismiss(service.notices()[0].id);
  second.join();
  ASSERT_TRUE(shown) << output;
  EXPECT_EQ(service.notices()[0].summary, "Due");
  EXPECT_EQ(status, 0) << output;
}

// "Play" keeps working after the popup timed out, for as long as the
// desktop keeps the notification (its history): the delivery run waits for
// the notification's closing, not for its popup.
TEST(DesktopDeliveryTest, PlayAfterThePopupExpiredStillStartsTheGame) {
  if (!test::OnPrivateBus())
    return test::RunOnPrivateBus();
  FakeNotificationService service;
  ASSERT_TRUE(service.ready());
  test::StubGameServer server;
  test::TempDir home;
  ScheduleAsTheGameWould(
      home, {{12, {"Eggs", "Come", "icon_0", "icon_1", {2020, 1, 1, 0, 0, 0, 0}, ""}}});
  std::string output;
  int status = -2;
  std::atomic<bool> ended{false};
  std::thread delivery([&] {
    status = test::RunProgram(
        {test::GameBinary(), "--deliver-notifications", "--headless", "--frames", "20000"},
        {{"XDG_DATA_HOME", home.str()},
         {"EGGFALL_SERVER_URL", server.url()},
         {"EGGFALL_SERVER_KEY", test::StubGameServer::kKey}},
        120, &output);
    ended = true;
  });
  const bool shown = service.WaitForNotices(1, 30);
  if (shown) {
    service.Expire(service.notices()[0].id);
    // Long past the expiry's arrival the run is still there to be played.
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  const bool waited = !ended;
  if (shown)
    service.Press(service.notices()[0].id, "play");
  delivery.join();
  ASSERT_TRUE(shown) << output;
  EXPECT_TRUE(waited) << "the run ended when the popup expired\n" << output;
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Play pressed on notification 12; starting the game"), std::string::npos)
      << output;
  ASSERT_EQ(server.seen("notificationClicked").size(), 1u) << output;
  EXPECT_EQ(server.seen("notificationClicked")[0].value("notification_Id"), "12");
}

// A notice the game showed and left on the desktop when it closed: "Play"
// on it is heard by the next delivery run, which starts the game through it.
TEST(DesktopDeliveryTest, PlayOnANoticeTheClosedGameShowedStartsTheGame) {
  if (!test::OnPrivateBus())
    return test::RunOnPrivateBus();
  FakeNotificationService service;
  ASSERT_TRUE(service.ready());
  test::StubGameServer server;
  test::TempDir home;
  {
    // The game, running: it shows what falls due, then quits.
    Log log;
    log.SetEcho(false);
    SystemDevice device(log);
    Settings settings;
    DesktopNotifications game(log, device, home.str() + "/eggfall", settings.assetsDir);
    game.SendNotification({"Eggs", "Come", "icon_0", "icon_1", {2020, 1, 1, 0, 0, 0, 0}, ""},
                          "android_channel", 21);
    ASSERT_TRUE(PollUntil(game, [&] {
      for (const auto& e : game.schedule().Read())
        if (e.id == 21 && e.serviceId != 0)
          return true;
      return false;
    }));
  }
  const int asked = service.capabilityCalls();
  std::string output;
  int status = -2;
  std::thread delivery([&] {
    status = test::RunProgram(
        {test::GameBinary(), "--deliver-notifications", "--headless", "--frames", "20000"},
        {{"XDG_DATA_HOME", home.str()},
         {"EGGFALL_SERVER_URL", server.url()},
         {"EGGFALL_SERVER_KEY", test::StubGameServer::kKey}},
        120, &output);
  });
  // The run listens once it has asked the service for its capabilities.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (service.capabilityCalls() == asked && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool listening = service.capabilityCalls() > asked;
  const auto shown = service.notices();
  if (shown.size() == 1)
    service.Press(shown[0].id, "play");
  delivery.join();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(listening) << output;
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(service.notices().size(), 1u) << "not shown again";
  EXPECT_NE(output.find("Play pressed on notification 21; starting the game"), std::string::npos)
      << output;
  ASSERT_EQ(server.seen("notificationClicked").size(), 1u) << output;
  EXPECT_EQ(server.seen("notificationClicked")[0].value("notification_Id"), "21");
}

}  // namespace
}  // namespace eggfall
