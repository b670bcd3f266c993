// The desktop stand-in without a notification service: its schedule file,
// its icons and its launch intent.
#include "platform/notifications/desktop/DesktopNotifications.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/notifications/desktop/FreedesktopNotifier.h"
#include "platform/storage/FileSystem.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// The text holds & and < > on purpose, and the launch intent test expects this exact intent data
// back.
LocalNotification Notice(const std::string& title, LocalDateTime when) {
  return {title, "Come back & catch <them>", "icon_0", "icon_1", when, "{\"data\": \"200\"}"};
}

// Each test gets a fresh world and data folder. Calling Make twice within a test gives two objects
// over the same folder, which is how a restart of the game is played out. `world` must stay
// declared before `dataFolder`, whose initializer reads it.
struct DesktopNotificationsTest : ::testing::Test {
  test::TestWorld world;
  std::string dataFolder = world.dataDir.str();

  DesktopNotificationsTest() {
    // No session bus at all: nothing may fail loudly for it.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/eggfall-test-bus", 1);
    // Noon on 1 May 2027 is the fixed "now" that decides which of the tests' notifications are
    // due.
    world.device.SetLocalNow(LocalDateTime{2027, 5, 1, 12, 0, 0, 0});
  }
  std::unique_ptr<DesktopNotifications> Make() {
    return std::make_unique<DesktopNotifications>(world.log, world.device, dataFolder,
                                                  world.settings.assetsDir);
  }
};

TEST_F(DesktopNotificationsTest, TheScheduleOutlivesTheGameAndForgetsCancelledIds) {
  {
    auto desktop = Make();
    desktop->SendNotification(Notice("A", {2027, 5, 2, 9, 0, 0, 0}), "android_channel", 4);
    desktop->SendNotification(Notice("B", {2027, 5, 3, 9, 0, 0, 0}), "android_channel", 9);
    // Sending id 4 again replaces its entry rather than adding one: 4 and 9 are scheduled, 4 is
    // replaced, 9 is cancelled, and one entry remains.
    desktop->SendNotification(Notice("A again", {2027, 5, 4, 9, 0, 0, 0}), "android_channel", 4);
    desktop->CancelNotification(9);
    desktop->CancelNotification(12345);  // never scheduled: nothing happens
  }
  // The first object is gone by now, so what this one reads can only have come from the schedule
  // on disk.
  auto next = Make();
  const auto entries = next->schedule().Read();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 4);
  EXPECT_EQ(entries[0].notification.title, "A again");
  EXPECT_EQ(entries[0].channelId, "android_channel");
  EXPECT_EQ(FormatLocalDateTime(entries[0].notification.fireTime), "2027-05-04T09:00:00.000");
  EXPECT_FALSE(entries[0].shown);
  // A temporary file still lying beside the schedule would mean that a write was not carried
  // through.
  EXPECT_FALSE(FileSystem::FileExists(FileSystem::TemporaryPathFor(next->schedule().path())));
  EXPECT_FALSE(world.log.Contains(LogLevel::Error, ""));
}

// Without a bus nothing is shown, so nothing is marked shown: the
// notification stays due for the first service that can show it.
TEST_F(DesktopNotificationsTest, ADueNotificationWithoutAServiceStaysDueAndIsLoggedNotAnError) {
  auto desktop = Make();
  desktop->SendNotification(Notice("Due", {2027, 5, 1, 11, 0, 0, 0}), "android_channel", 1);
  desktop->SendNotification(Notice("Later", {2027, 5, 1, 13, 0, 0, 0}), "android_channel", 2);
  // The result counts what was due, not what was shown: 11:00 has passed at noon and 13:00 has
  // not, so it is 1 although no service answered.
  EXPECT_EQ(desktop->DeliverDue(), 1);
  EXPECT_TRUE(world.log.Contains(LogLevel::Info, "no session bus"));
  EXPECT_TRUE(world.log.Contains(LogLevel::Info,
                                 "Notification 1 stays due until a notification service shows it"));
  auto entries = desktop->schedule().Read();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].shown) << "not shown, so still due";
  EXPECT_EQ(desktop->DeliverDue(), 1) << "offered again";
  // The clock now equals the second fire time exactly, and a notification counts as due from that
  // very moment.
  world.device.SetLocalNow(LocalDateTime{2027, 5, 1, 13, 0, 0, 0});
  EXPECT_EQ(desktop->DeliverDue(), 2) << "both due now";
  entries = desktop->schedule().Read();
  EXPECT_FALSE(entries[0].shown);
  EXPECT_FALSE(entries[1].shown);
  EXPECT_FALSE(world.log.Contains(LogLevel::Error, ""));
  EXPECT_FALSE(world.log.Contains(LogLevel::Warning, ""));
}

TEST_F(DesktopNotificationsTest, ADamagedScheduleIsSetAsideAndLogged) {
  auto desktop = Make();
  const std::string path = desktop->schedule().path();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The damage comes in four kinds: JSON cut short, an array where an object belongs, an id that
  // is not a number, and an entry complete except for a fire time that is no date.
  const char* damaged[] = {"{\"notifications\": [{\"id\": 1", "[]",
                           "{\"notifications\": [{\"id\": \"x\"}]}",
                           "{\"notifications\": [{\"id\": 1, \"channel\": \"c\", \"title\": \"t\", "
                           "\"text\": \"x\", \"smallIcon\": \"\", \"largeIcon\": \"\", "
                           "\"fireTime\": \"tomorrow\", \"intentData\": \"\"}]}"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    // Each round overwrites the schedule that the previous round rebuilt, and the log is cleared
    // so that the error found below belongs to this round.
    std::ofstream(path) << text;
    world.log.Clear();
    // Adding an entry has to take in the existing schedule first, and that is where the damage is
    // noticed. The new notification must still be stored.
    desktop->SendNotification(Notice("Fresh", {2027, 6, 1, 0, 0, 0, 0}), "android_channel", 2);
    EXPECT_TRUE(world.log.Contains(LogLevel::Error, "cannot be read"));
    std::string aside;
    // ReadFile's result tests false on success, as the full text in `aside` confirms.
    EXPECT_FALSE(FileSystem::ReadFile(path + ".bad", aside));
    EXPECT_EQ(aside, text) << "the damaged file is kept";
    const auto entries = desktop->schedule().Read();
    // Nothing is salvaged from the damaged file, not even the entry with id 1 in the last case.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].notification.title, "Fresh");
  }
}

TEST_F(DesktopNotificationsTest, TheLaunchIntentCarriesTheNotificationsData) {
  auto desktop = Make();
  EXPECT_FALSE(desktop->LastNotificationIntent().has_value());
  desktop->SendNotification(Notice("A", {2027, 5, 2, 9, 0, 0, 0}), "android_channel", 12);
  // Only the id is passed, so the title-independent data checked below must come from what was
  // scheduled under 12.
  desktop->SetLaunchIntent(12);
  auto intent = desktop->LastNotificationIntent();
  ASSERT_TRUE(intent.has_value());
  EXPECT_EQ(intent->id, 12);
  EXPECT_EQ(intent->intentData, "{\"data\": \"200\"}");
}

TEST_F(DesktopNotificationsTest, IconNamesResolveInsideTheAssetsOnly) {
  auto desktop = Make();
  const std::string folder = world.settings.assetsDir + "/notifications/";
  // The flag does not override a name that resolves: icon_1 stays icon_1 with false, and icon_0
  // stays icon_0 with true.
  EXPECT_EQ(desktop->IconPath("icon_1", false), folder + "icon_1.png");
  EXPECT_EQ(desktop->IconPath("icon_0", true), folder + "icon_0.png");
  EXPECT_TRUE(FileSystem::FileExists(folder + "icon_0.png"));
  EXPECT_TRUE(FileSystem::FileExists(folder + "icon_1.png"));
  // Empty, unknown, parent-relative, absolute and nested names all fall back to a default, and
  // here the flag decides: false gives icon_0, true gives icon_1. The name "../sprites/bomb" would
  // otherwise lead out of the notifications folder.
  for (const char* name : {"", "no_such_icon", "../sprites/bomb", "/etc/passwd", "..", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(desktop->IconPath(name, false), folder + "icon_0.png");
    EXPECT_EQ(desktop->IconPath(name, true), folder + "icon_1.png");
  }
}

TEST(EscapeMarkupTest, LeavesPlainTextAndEscapesMarkup) {
  EXPECT_EQ(EscapeMarkup("Eggs are falling"), "Eggs are falling");
  EXPECT_EQ(EscapeMarkup("<b>Bombs</b> & eggs"), "&lt;b&gt;Bombs&lt;/b&gt; &amp; eggs");
  // Text that is already escaped is escaped again, so callers must pass raw text and do so only
  // once.
  EXPECT_EQ(EscapeMarkup("&amp;"), "&amp;amp;");
  // Letters outside ASCII take several bytes in UTF-8, and those bytes must pass through
  // unchanged.
  EXPECT_EQ(EscapeMarkup("Yumurtalar düşüyor"), "Yumurtalar düşüyor");
}

}  // namespace
}  // namespace eggfall
