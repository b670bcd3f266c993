/*
 * Runs many threads against the write group, first alone with a stand-alone commit function and
 * then through SqliteStorage on a file in a temporary folder. In the first test, writers hand
 * closures to the group, which passes them in batches to the commit function; a mutex guards the
 * shared vectors. The second test checks the stored totals after all threads have joined, so no
 * write is still running when they are read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "backend/storage/sqlite/SqliteStorage.h"
#include "backend/storage/sqlite/SqliteWriteGroup.h"

namespace eggfall::backend::testing {
namespace {

TEST(WriteGroup, ConcurrentWritesShareCommitsAndAFailingOneFailsAlone) {
  std::mutex mutex;
  std::vector<std::size_t> batches;
  std::vector<int> committed;
  // The size is recorded only after every work has run: a throw leaves the function before
  // push_back and releases the lock, so a failed batch is not counted.
  SqliteWriteGroup group([&](std::span<const SqliteWriteGroup::Work* const> works) {
    // A transaction: every work runs, and a throw undoes the batch.
    std::lock_guard lock(mutex);
    for (const SqliteWriteGroup::Work* work : works) {
      (*work)();
    }
    batches.push_back(works.size());
  });
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 16; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Values are unique because i stays below 100. The failing 705 comes from t = 7, i = 5, so
        // exactly one write throws.
        int value = t * 100 + i;
        try {
          group.Run([&, value] {
            if (value == 705) {
              throw std::runtime_error("this one is at fault");
            }
          });
          // Locked after Run has returned. Taking this mutex inside the work would deadlock, since
          // the commit function already holds it while running works.
          std::lock_guard lock(mutex);
          committed.push_back(value);
        } catch (const std::runtime_error&) {
          ++failures;
        }
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(committed.size(), 16u * 50 - 1);
  std::size_t works = 0;
  for (std::size_t size : batches) {
    works += size;
  }
  // Every work was committed in some batch (the failed batch's works once
  // more, alone); sixteen writers at once share batches.
  EXPECT_GE(works, 16u * 50 - 1);
  EXPECT_LT(batches.size(), 16u * 50);
}

TEST(WriteGroup, ReportsAndLoginsFromManyThreadsAreAllStored) {
  TempFolder folder;
  SqliteStorage storage(folder.path() + "/g.sqlite");
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        Report report;
        report.kind = ReportKind::Sent;
        report.userId = "u" + std::to_string(t);
        // Twenty rounds over four ids make five equal reports for each id, which the storage folds
        // into one row with a count of 5; 16 users give 64 rows.
        report.notificationId = i % 4;
        report.timeText = "t";
        report.receivedAtMs = 1000 + i;
        storage.AddReport(report);
        storage.Login("p" + std::to_string(t), "Name " + std::to_string(i), "");
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  std::vector<Report> reports = storage.Reports(std::nullopt, 1000);
  ASSERT_EQ(reports.size(), 16u * 4);
  for (const Report& report : reports) {
    EXPECT_EQ(report.count, 5) << report.userId << " " << report.notificationId;
  }
  for (int t = 0; t < 16; ++t) {
    auto player = storage.FindPlayer("p" + std::to_string(t));
    ASSERT_TRUE(player);
    // Each player is logged in by one thread only, in order, so the last name is the one from i =
    // 19.
    EXPECT_EQ(player->firstName, "Name 19");
  }
}

}  // namespace
}  // namespace eggfall::backend::testing
