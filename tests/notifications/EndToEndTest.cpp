// The game against the reference server binary: a notification added with
// `eggfall-server notifications add` is scheduled by the game's next start
// and reported sent; starting the game through it reports it clicked.
#include <gtest/gtest.h>

#include <sstream>

#include "ChildProcess.h"
#include "backend/ServerProcess.h"
#include "platform/notifications/NotificationSchedule.h"
#include "platform/storage/FileSystem.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using backend::testing::RunServerCommand;
using backend::testing::ServerProcess;

// The server commands, the server process and the game all get this one key; reports are signed
// and checked with it, so they must agree.
constexpr const char* kKey = "end-to-end-notification-key";

// The lines of `reports list --kind KIND` that name notification `id`.
std::vector<std::string> ReportLines(const std::string& database, const std::string& kind, int id) {
  std::string out;
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_EQ(
      RunServerCommand({"reports", "list", "--database", database, "--kind", kind}, kKey, &out), 0)
      << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  // The id is searched for with a tab on both sides, so 21 does not match a line holding 121 or
  // 210.
  for (std::string line; std::getline(in, line);)
    if (line.find("\t" + std::to_string(id) + "\t") != std::string::npos)
      lines.push_back(line);
  return lines;
}

// The status starts at -1, the same value `RunProgram` gives for a child that was killed or never
// started.
struct GameRun {
  int status = -1;
  std::string output;
};

// Runs the game once, without a window, against the server on `port`. Runs that share `home` share
// the save file and the schedule, which is what lets the second start continue from the first. The
// bus address leads nowhere, so no notice can reach the desktop of whoever runs the test.
GameRun RunGame(const test::TempDir& home, int port, std::vector<std::string> extra) {
  std::vector<std::string> argv{test::GameBinary(), "--headless", "--frames", "20000"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  GameRun run;
  run.status = test::RunProgram(argv,
                                {{"XDG_DATA_HOME", home.str()},
                                 {"EGGFALL_SERVER_URL", "http://127.0.0.1:" + std::to_string(port)},
                                 {"EGGFALL_SERVER_KEY", kKey},
                                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}},
                                120, &run.output);
  return run;
}

// Two game starts against one database: the first fetches and schedules notification 21 and
// reports it sent, the second is opened through it and reports it clicked. Between them the test
// reads the files the game left and the reports the server stored.
TEST(NotificationEndToEndTest, AServerNotificationIsScheduledReportedAndClicked) {
  test::TempDir home;
  // The database lies in the temporary folder as a file, so the separate commands and both server
  // processes work on the same data.
  const std::string database = "sqlite:" + home.str() + "/server.sqlite";
  std::string out;
  // Added before a server is running, straight into the database. The delay of 2 HOURS keeps it
  // from falling due while the test runs.
  ASSERT_EQ(RunServerCommand({"notifications", "add",
                              "--database",    database,
                              "--id",          "21",
                              "--title-en",    "Eggs are falling",
                              "--desc-en",     "Come & catch them",
                              "--title-tr",    "Yumurtalar düşüyor",
                              "--desc-tr",     "Gel yakala",
                              "--unit",        "HOURS",
                              "--delay",       "2",
                              "--small-icon",  "icon_0",
                              "--large-icon",  "icon_1"},
                             kKey, &out),
            0)
      << out;

  {
    // Port 0 lets the system pick a free port, which `server.port()` then tells. The surrounding
    // block ends this server's lifetime before its reports are listed and the second one starts.
    ServerProcess server(
        {"serve", "--listen", "127.0.0.1:0", "--database", database, "--access-log", "off"}, kKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    GameRun first = RunGame(home, server.port(), {});
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("<Notification Manager>Notification has created with ID:21 and "
                                "sent to Notification Center!"),
              std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("<Notification Manager>Notification SENT info has posted to "
                                "Server!"),
              std::string::npos)
        << first.output;
  }
  // The desktop schedule holds it, two hours ahead, with the English texts.
  std::string text;
  // `ReadFile` and `Parse` both return something false when they succeed, hence the negative
  // assertions.
  ASSERT_FALSE(FileSystem::ReadFile(home.str() + "/eggfall/notifications/schedule.json", text));
  std::vector<ScheduledNotification> entries;
  ASSERT_FALSE(NotificationSchedule::Parse(text, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 21);
  EXPECT_EQ(entries[0].notification.title, "Eggs are falling");
  EXPECT_EQ(entries[0].notification.text, "Come & catch them");
  // Still waiting, since its time is two hours after the start that scheduled it.
  EXPECT_FALSE(entries[0].shown);
  // The save file remembers it too.
  std::string save;
  ASSERT_FALSE(
      FileSystem::ReadFile(home.str() + "/eggfall/game_data/game_saves/gamedata.txt", save));
  // This compares raw text, so it also depends on the order of the keys in the save file and on
  // there being no spaces between them.
  EXPECT_NE(save.find(R"("isDeletable":true,"id":21,"title":"Eggs are falling")"),
            std::string::npos);

  // After an ordinary start there is one sent report and no click; this is the baseline for the
  // click checked at the end.
  EXPECT_EQ(ReportLines(database, "sent", 21).size(), 1u);
  EXPECT_TRUE(ReportLines(database, "clicked", 21).empty());

  {
    ServerProcess server(
        {"serve", "--listen", "127.0.0.1:0", "--database", database, "--access-log", "off"}, kKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    // The option stands in for a player pressing the notification: the game starts as if opened
    // through id 21.
    GameRun opened = RunGame(home, server.port(), {"--notification-id", "21"});
    ASSERT_EQ(opened.status, 0) << opened.output;
    // The spelling has to match the game's message letter for letter.
    EXPECT_NE(opened.output.find("Notification RECIEVED info has posted to Server!"),
              std::string::npos)
        << opened.output;
    // The deletable one was cancelled and scheduled again at this start.
    EXPECT_NE(opened.output.find("<Notification Manager>Notification with ID:21 will be deleted!"),
              std::string::npos)
        << opened.output;
  }
  const auto clicked = ReportLines(database, "clicked", 21);
  ASSERT_EQ(clicked.size(), 1u);
  // At least one rather than exactly one, because the second start cancels and schedules the
  // notification again and so may report it as sent once more.
  EXPECT_EQ(ReportLines(database, "sent", 21).size() >= 1u, true);
}

}  // namespace
}  // namespace eggfall
