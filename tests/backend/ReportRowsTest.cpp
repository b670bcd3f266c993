// Notification reports are one row per user, notification and kind, so
// replayed reports cannot fill the disk; older databases are folded into that
// shape when the server opens them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <pqxx/pqxx>

#include "PostgresCluster.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "ServerTestBase.h"
#include "backend/storage/postgres/PostgresStorage.h"
#include "backend/storage/sqlite/SqliteStorage.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

class ReportRows : public ServerTest {};

TEST_P(ReportRows, ReplaysCountUpInOneRow) {
  for (int i = 0; i < 50; ++i) {
    GetJson(NotificationSentRequest(kTestKey, "guest", 7, "09:00:00:" + std::to_string(i)));
  }
  GetJson(NotificationClickedRequest(kTestKey, "guest", 7, "09:05:00:1"));
  GetJson(NotificationSentRequest(kTestKey, "other", 7, "10:00:00:1"));
  GetJson(NotificationSentRequest(kTestKey, "guest", 8, "11:00:00:1"));
  auto rows = server->storage().Reports(std::nullopt, 100);
  ASSERT_EQ(rows.size(), 4u);
  const Report& replayed = rows[0];
  EXPECT_EQ(replayed.userId, "guest");
  EXPECT_EQ(replayed.kind, ReportKind::Sent);
  EXPECT_EQ(replayed.notificationId, 7);
  EXPECT_EQ(replayed.count, 50);
  EXPECT_EQ(replayed.timeText, "09:00:00:49");
  EXPECT_LE(replayed.firstReceivedAtMs, replayed.receivedAtMs);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].count, 1);
    EXPECT_LE(rows[i - 1].receivedAtMs, rows[i].receivedAtMs);
  }
  // A replay of an old report moves its row to the end of the list.
  GetJson(NotificationSentRequest(kTestKey, "guest", 7, "12:00:00:1"));
  rows = server->storage().Reports(std::nullopt, 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].count, 51);
  EXPECT_EQ(rows[1].timeText, "12:00:00:1");
  EXPECT_EQ(server->storage().Reports(ReportKind::Clicked, 100).size(), 1u);
}

TEST_P(ReportRows, AReplayCountsAsTheLatestEvenInTheSameMillisecond) {
  auto report = [](const std::string& user, std::int64_t atMs) {
    Report r;
    r.kind = ReportKind::Sent;
    r.userId = user;
    r.notificationId = 7;
    r.timeText = "09:00:00:1";
    r.receivedAtMs = atMs;
    return r;
  };
  server->storage().AddReport(report("guest", 1000));
  server->storage().AddReport(report("other", 2000));
  server->storage().AddReport(report("guest", 2000));
  auto latest = server->storage().Reports(std::nullopt, 1);
  ASSERT_EQ(latest.size(), 1u);
  EXPECT_EQ(latest[0].userId, "guest");
  EXPECT_EQ(latest[0].count, 2);
  auto all = server->storage().Reports(std::nullopt, 10);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].userId, "other");
  EXPECT_EQ(all[1].userId, "guest");
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportRows, ::testing::Values(SqliteEngine(), PostgresEngine()),
                         EngineName);

// The reports table as the first schema had it: one row per report.
constexpr const char* kOldReports = R"sql(
DROP TABLE notification_reports;
CREATE TABLE notification_reports (
  seq INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  user_id TEXT NOT NULL,
  notification_id INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  received_at_ms BIGINT NOT NULL
);
INSERT INTO notification_reports VALUES
  (1, 'sent', 'ann', 7, 'first', 1000),
  (2, 'sent', 'ann', 7, 'second', 2000),
  (3, 'clicked', 'ann', 7, 'click', 2500),
  (4, 'sent', 'ann', 7, 'third', 3000),
  (5, 'sent', 'bo', 7, 'bo', 1500);
)sql";

void ExpectFolded(Storage& storage) {
  auto rows = storage.Reports(std::nullopt, 100);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].userId, "bo");
  EXPECT_EQ(rows[1].kind, ReportKind::Clicked);
  const Report& ann = rows[2];
  EXPECT_EQ(ann.userId, "ann");
  EXPECT_EQ(ann.count, 3);
  EXPECT_EQ(ann.firstReceivedAtMs, 1000);
  EXPECT_EQ(ann.receivedAtMs, 3000);
  EXPECT_EQ(ann.timeText, "third");
  // And it goes on counting in the new shape.
  Report more;
  more.userId = "ann";
  more.notificationId = 7;
  more.timeText = "fourth";
  more.receivedAtMs = 4000;
  storage.AddReport(more);
  EXPECT_EQ(storage.Reports(ReportKind::Sent, 1).at(0).count, 4);
}

// What the later schema steps added, so a fresh database goes back to the
// first step's shape.
constexpr const char* kLaterSteps = R"sql(
DROP TABLE player_key_moves;
DROP TABLE player_keys;
DROP TABLE server_settings;
DROP INDEX runs_by_user;
DROP TABLE runs;
DROP TABLE run_tickets;
DROP TABLE proof_secrets;
DROP TABLE unverified_scores;
ALTER TABLE players DROP COLUMN verified_score;
)sql";

TEST(ReportRowsMigration, SqliteFoldsOneRowPerReport) {
  TempFolder folder;
  const std::string path = folder.path() + "/old.sqlite";
  { SqliteStorage fresh(path); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, kLaterSteps, nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, kOldReports, nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  SqliteStorage migrated(path);
  ExpectFolded(migrated);
}

TEST(ReportRowsMigration, PostgresFoldsOneRowPerReport) {
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  if (cluster == nullptr) {
    GTEST_SKIP() << skip;
  }
  std::string database = cluster->NewDatabase();
  { PostgresStorage fresh(database); }
  {
    pqxx::connection connection(database);
    pqxx::work downgrade(connection);
    downgrade.exec(kLaterSteps);
    downgrade.exec(kOldReports);
    downgrade.exec("UPDATE eggfall_schema SET version = 1");
    downgrade.commit();
  }
  PostgresStorage migrated(database);
  ExpectFolded(migrated);
}

// The measured fault: one client replaying a report URL stored a row each
// time. Against the real binary, replays add to one row's count.
TEST(ReportRowsServer, ReplayedReportUrlsKeepOneRow) {
  TempFolder folder;
  const std::string db = "sqlite:" + folder.path() + "/g.sqlite";
  {
    ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database", db, "--access-log",
                          "off", "--write-rate", "0"},
                         kTestKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    RawConnection connection(server.port());
    const std::string request = GetText(NotificationSentRequest(kTestKey, "guest", 7, "1:2:3:4"));
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(connection.Send(request));
      auto answer = connection.Read();
      ASSERT_TRUE(answer);
      ASSERT_EQ(answer->status, 200);
    }
  }
  std::string output;
  ASSERT_EQ(RunServerCommand({"reports", "list", "--database", db}, "", &output), 0);
  EXPECT_NE(output.find("\t300\tsent\tguest\t7\t1:2:3:4\n"), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

}  // namespace
}  // namespace eggfall::backend::testing
