#include "backend/ScoreBatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eggfall::backend::testing {
namespace {

// A stand-in engine that records every batch it is handed. The first batch
// is held until `release()`, so the uploads sent meanwhile queue up behind it
// the way they do behind a slow disk flush.
class RecordingEngine {
 public:
  std::vector<PlayerChange> Commit(std::span<const ScoreUpload> uploads) {
    std::unique_lock lock(mutex_);
    batches_.emplace_back();
    for (const ScoreUpload& upload : uploads) {
      batches_.back().push_back(std::string(upload.id));
    }
    entered_.notify_all();
    released_.wait(lock, [&] { return release_; });
    for (const ScoreUpload& upload : uploads) {
      if (upload.id.starts_with("poison")) {
        throw StorageError("refused " + std::string(upload.id));
      }
    }
    // Like the PostgreSQL engine: a player sent twice gets the batch's best.
    std::map<std::string, std::int32_t> before = best_;
    for (const ScoreUpload& upload : uploads) {
      std::int32_t& stored = best_[std::string(upload.id)];
      stored = std::max(stored, upload.score);
    }
    std::vector<PlayerChange> changes;
    for (const ScoreUpload& upload : uploads) {
      std::string id(upload.id);
      changes.push_back({PlayerKey{1, best_[id], 0}, best_[id] > before[id]});
    }
    return changes;
  }
  void WaitForFirstBatch() {
    std::unique_lock lock(mutex_);
    entered_.wait(lock, [&] { return !batches_.empty(); });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }
  std::vector<std::vector<std::string>> batches() {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable entered_;
  std::condition_variable released_;
  bool release_ = false;
  std::vector<std::vector<std::string>> batches_;
  std::map<std::string, std::int32_t> best_;
};

struct Sent {
  std::string id;
  std::int32_t score;
  // What Submit must give back: the best score after the commit, or a failure.
  std::int32_t best;
  bool fails;
};

struct BatchCase {
  std::string name;
  std::vector<Sent> queued;  // sent while the first upload's commit is held
};

class ScoreBatcherCases : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ScoreBatcherCases, QueuedUploadsShareOneCommitAndGetTheirOwnAnswers) {
  const BatchCase& test = GetParam();
  RecordingEngine engine;
  ScoreBatcher batcher([&](std::span<const ScoreUpload> u) { return engine.Commit(u); });

  std::thread first([&] { EXPECT_EQ(batcher.Submit({"first", 1}).key.score, 1); });
  engine.WaitForFirstBatch();
  std::atomic<int> finished{0};
  std::vector<std::thread> senders;
  for (const Sent& sent : test.queued) {
    senders.emplace_back([&, sent] {
      try {
        PlayerChange change = batcher.Submit({sent.id, sent.score});
        EXPECT_FALSE(sent.fails) << sent.id << " was expected to fail";
        EXPECT_EQ(change.key.score, sent.best) << sent.id;
      } catch (const StorageError&) {
        EXPECT_TRUE(sent.fails) << sent.id << " failed";
      }
      ++finished;
    });
  }
  // Nobody is answered before their commit: all are held behind the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(finished.load(), 0);
  engine.Release();
  first.join();
  for (auto& sender : senders) {
    sender.join();
  }

  auto batches = engine.batches();
  ASSERT_GE(batches.size(), 2u);
  EXPECT_EQ(batches[0], std::vector<std::string>{"first"});
  // Everything queued during the first commit went into the second batch.
  EXPECT_EQ(batches[1].size(), test.queued.size());
  bool poisoned = std::any_of(test.queued.begin(), test.queued.end(),
                              [](const Sent& sent) { return sent.fails; });
  // A failed batch is retried one upload at a time; a clean one is not.
  EXPECT_EQ(batches.size(), poisoned ? 2 + test.queued.size() : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ScoreBatcherCases,
    ::testing::Values(BatchCase{"DistinctPlayers",
                                {{"a", 5, 5, false}, {"b", 7, 7, false}, {"c", 2, 2, false}}},
                      BatchCase{"OnePlayerTwice", {{"a", 5, 9, false}, {"a", 9, 9, false}}},
                      BatchCase{"OneBadUploadFailsAlone",
                                {{"a", 5, 5, false}, {"poison", 3, 0, true}, {"b", 4, 4, false}}}),
    [](const auto& info) { return info.param.name; });

TEST(ScoreBatcher, QueuedUploadsAreCommittedBeforeItStops) {
  RecordingEngine engine;
  engine.Release();
  std::vector<std::thread> senders;
  {
    ScoreBatcher batcher([&](std::span<const ScoreUpload> u) { return engine.Commit(u); }, 4);
    for (int i = 0; i < 20; ++i) {
      senders.emplace_back([&batcher, i] {
        EXPECT_EQ(batcher.Submit({"p" + std::to_string(i), i + 1}).key.score, i + 1);
      });
    }
    for (auto& sender : senders) {
      sender.join();
    }
  }
  std::size_t committed = 0;
  for (const auto& batch : engine.batches()) {
    EXPECT_LE(batch.size(), 4u);  // the batch bound holds
    committed += batch.size();
  }
  EXPECT_EQ(committed, 20u);
}

}  // namespace
}  // namespace eggfall::backend::testing
