#include "backend/storage/sqlite/SqliteCheckpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "TestServer.h"
#include "backend/storage/sqlite/SqliteConnection.h"

namespace eggfall::backend::testing {
namespace {

std::uintmax_t SizeOf(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// The writer commits without pause while a reader always has a read open, the
// way uploads and board reads go on together: no checkpoint ever finds the
// WAL idle, so only the restart keeps it from growing.
TEST(SqliteCheckpointer, KeepsTheWalBoundedUnderSteadyWritesAndReadsAndLosesNothing) {
  TempFolder folder;
  const std::string path = folder.path() + "/game.sqlite";
  constexpr int kRows = 300;
  constexpr int kCommits = 2500;
  const SqliteCheckpointer::Thresholds thresholds{50, 400, 20};
  std::map<std::int64_t, std::int64_t> expected;
  std::uintmax_t largestWal = 0;
  {
    std::mutex writeMutex;
    SqliteStorage::Connection writer(path);
    writer.Execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v INTEGER NOT NULL, pad BLOB)");
    writer.Transaction([&] {
      for (int k = 0; k < kRows; ++k) {
        // A row per page or so, so each commit writes several pages.
        auto insert = writer.Prepare("INSERT INTO t (k, v, pad) VALUES (?1, 0, zeroblob(2000))");
        insert.Bind(1, std::int64_t{k});
        insert.Step();
        expected[k] = 0;
      }
      return 0;
    });
    SqliteCheckpointer checkpointer(path, writeMutex, thresholds);
    checkpointer.Watch(writer.db_);

    std::atomic<bool> stop{false};
    std::thread reader([&] {
      SqliteStorage::Connection connection(path);
      while (!stop) {
        connection.Execute("BEGIN");
        auto count = connection.Prepare("SELECT count(*) FROM t");
        count.Step();
        connection.Execute("COMMIT");
      }
    });
    std::mt19937 random(7);
    for (int commit = 1; commit <= kCommits; ++commit) {
      std::lock_guard lock(writeMutex);
      writer.Transaction([&] {
        for (int change = 0; change < 3; ++change) {
          std::int64_t k = random() % kRows;
          auto update = writer.Prepare("UPDATE t SET v = ?2 WHERE k = ?1");
          update.Bind(1, k).Bind(2, std::int64_t{commit});
          update.Step();
          expected[k] = commit;
        }
        return 0;
      });
      largestWal = std::max(largestWal, SizeOf(path + "-wal"));
    }
    stop = true;
    reader.join();
    sqlite3_wal_hook(writer.db_, nullptr, nullptr);
  }
  // About 3 pages a commit: without the restart the WAL would end near
  // 7,500 frames (30 MB). It may pass the restart length by what is committed
  // while the last passive checkpoint and the restart run, and on a busy
  // machine the checkpoint thread may wait for a core while the writer goes
  // on (seen: 8.5 MB), so the bound is half of the unbounded growth.
  constexpr std::uintmax_t kFrameBytes = 4096 + 24;
  EXPECT_LT(largestWal, 3750 * kFrameBytes) << largestWal / kFrameBytes;

  SqliteStorage::Connection reopened(path);
  auto check = reopened.Prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.Step());
  EXPECT_EQ(check.Text(0), "ok");
  std::map<std::int64_t, std::int64_t> stored;
  auto rows = reopened.Prepare("SELECT k, v FROM t");
  while (rows.Step()) {
    stored[rows.Integer(0)] = rows.Integer(1);
  }
  EXPECT_EQ(stored, expected);
}

}  // namespace
}  // namespace eggfall::backend::testing
