// /healthz and /readyz tell a storage that fails (here a table gone from
// under the server, a real SQLite failure) and go back to ok once a request
// succeeds again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "TestServer.h"
#include "backend/storage/sqlite/SqliteStorage.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

void Execute(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(Health, AFailingStorageIsReportedUntilARequestSucceedsAgain) {
  TempFolder folder;
  const std::string path = folder.path() + "/g.sqlite";
  TestServer server(std::make_unique<SqliteStorage>(path));
  EXPECT_EQ(server.Get("/healthz")->status, 200);
  EXPECT_EQ(server.Get("/readyz")->status, 200);

  Execute(path, "DROP TABLE notification_reports");
  EXPECT_EQ(server.Get(NotificationSentRequest(kTestKey, "ann", 1, "t"))->status, 500);
  auto health = server.Get("/healthz");
  EXPECT_EQ(health->status, 503);
  EXPECT_NE(health->body.find("failing"), std::string::npos) << health->body;
  EXPECT_EQ(server.Get("/readyz")->status, 503);

  EXPECT_EQ(server.Get(LoginRequest(kTestKey, "ann", "Ann", ""))->status, 200);
  EXPECT_EQ(server.Get("/healthz")->status, 200);
  EXPECT_EQ(server.Get("/readyz")->status, 200);
}

}  // namespace
}  // namespace eggfall::backend::testing
