#include "backend/storage/ScoreBatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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

// A stand-in store committing in stages. The first batch's flush and the
// second batch's apply are held until released, so the test can queue what
// the next batches hold. A batch holding "poison" fails at the stage the case
// names, every time (retried alone too). The store keeps the last committed
// score, not the best: a batch applied out of order shows as a wrong score.
class StagedEngine {
 public:
  explicit StagedEngine(std::string failing) : failing_(std::move(failing)) {}

  ScoreBatcher::Stages Stages() {
    return {[this](std::span<const ScoreUpload> u) { Start(u); },
            [this](std::span<const ScoreUpload> u) { return Apply(u); }, [this] { Flushed(); },
            [this] { Commit(); }, [this] { Drop(); }};
  }
  void WaitUntil(const std::string& stage, std::size_t batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_.count({stage, batch}) != 0; });
  }
  void Release(const std::string& stage) {
    std::lock_guard lock(mutex_);
    released_.push_back(stage);
    changed_.notify_all();
  }
  std::map<std::string, std::int32_t> committed() {
    std::lock_guard lock(mutex_);
    return committed_;
  }

 private:
  using Batch = std::vector<std::pair<std::string, std::int32_t>>;

  void Enter(const std::string& stage, std::size_t batch, bool held) {
    std::unique_lock lock(mutex_);
    entered_.insert({stage, batch});
    changed_.notify_all();
    if (held) {
      changed_.wait(lock, [&] {
        return std::find(released_.begin(), released_.end(), stage) != released_.end();
      });
    }
  }
  void FailIfPoisoned(const std::string& stage, const Batch& batch) {
    if (stage != failing_) {
      return;
    }
    for (const auto& [id, score] : batch) {
      if (id == "poison") {
        throw StorageError(stage + " refused");
      }
    }
  }
  void Start(std::span<const ScoreUpload> uploads) {
    // One flush at a time, in order: every earlier batch is flushed or dropped.
    EXPECT_TRUE(started_.empty() && (!applied_ || applied_->flushed));
    Batch batch;
    for (const ScoreUpload& upload : uploads) {
      batch.emplace_back(std::string(upload.id), upload.score);
    }
    started_.push_back({std::move(batch), counter_++});
  }
  std::vector<PlayerChange> Apply(std::span<const ScoreUpload> uploads) {
    EXPECT_FALSE(applied_.has_value()) << "applied before the batch ahead committed";
    EXPECT_FALSE(started_.empty());
    Pending pending = started_.front();
    EXPECT_EQ(pending.batch.size(), uploads.size()) << "applied out of start order";
    for (std::size_t i = 0; i < uploads.size() && i < pending.batch.size(); ++i) {
      EXPECT_EQ(pending.batch[i].first, uploads[i].id) << "applied out of start order";
    }
    Enter("apply", pending.index, pending.index == 1);
    FailIfPoisoned("apply", pending.batch);  // left started, to be dropped
    started_.pop_front();
    applied_ = pending;
    std::vector<PlayerChange> changes;
    for (const auto& [id, score] : pending.batch) {
      changes.push_back({PlayerKey{1, score, 0}, true});
    }
    return changes;
  }
  void Flushed() {
    EXPECT_TRUE(applied_.has_value());
    Enter("flushed", applied_->index, applied_->index == 0);
    applied_->flushed = true;
    try {
      FailIfPoisoned("flushed", applied_->batch);
    } catch (...) {
      applied_.reset();
      throw;
    }
  }
  void Commit() {
    EXPECT_TRUE(applied_.has_value() && applied_->flushed) << "committed before its flush";
    Pending done = *applied_;
    applied_.reset();
    FailIfPoisoned("commit", done.batch);
    std::lock_guard lock(mutex_);
    for (const auto& [id, score] : done.batch) {
      committed_[id] = score;
    }
  }
  void Drop() {
    EXPECT_FALSE(started_.empty());
    started_.pop_front();
  }

  struct Pending {
    Batch batch;
    std::size_t index = 0;
    bool flushed = false;
  };
  std::string failing_;
  std::deque<Pending> started_;  // started, not applied or dropped
  std::optional<Pending> applied_;
  std::size_t counter_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::pair<std::string, std::size_t>> entered_;
  std::vector<std::string> released_;
  std::map<std::string, std::int32_t> committed_;
};

class StagedFailures : public ::testing::TestWithParam<std::string> {};

// Batch 1 {first} is flushed while batch 2 {a, poison, b} queues; batch 3
// {c, a again} queues while batch 2 is applied, so it is started before batch
// 2 commits when batch 2 gets that far. Whichever stage refuses batch 2,
// batch 1 stays committed, poison alone fails and is never kept, a and b are
// kept after their retries, and batch 3 comes after all of them (a ends at
// its second score).
TEST_P(StagedFailures, ABatchFailingAtAnyStageFailsOnlyItsBadUploadAndKeepsTheOrder) {
  StagedEngine engine(GetParam());
  std::map<std::string, std::optional<std::int32_t>> answers;
  std::mutex answersMutex;
  std::condition_variable answered;
  auto record = [&](std::string label) {
    return [&, label](std::optional<PlayerChange> change, std::exception_ptr) {
      std::lock_guard lock(answersMutex);
      answers[label] = change ? std::optional(change->key.score) : std::nullopt;
      answered.notify_all();
    };
  };
  {
    ScoreBatcher batcher(engine.Stages());
    batcher.SubmitLater({"first", 1}, record("first"));
    engine.WaitUntil("flushed", 0);
    batcher.SubmitLater({"a", 5}, record("a5"));
    batcher.SubmitLater({"poison", 3}, record("poison"));
    batcher.SubmitLater({"b", 4}, record("b"));
    engine.Release("flushed");
    engine.WaitUntil("apply", 1);
    batcher.SubmitLater({"c", 7}, record("c"));
    batcher.SubmitLater({"a", 9}, record("a9"));
    engine.Release("apply");
  }  // stopping commits everything queued and answers it
  std::lock_guard lock(answersMutex);
  using Answers = std::map<std::string, std::optional<std::int32_t>>;
  EXPECT_EQ(
      answers,
      (Answers{{"first", 1}, {"a5", 5}, {"poison", std::nullopt}, {"b", 4}, {"c", 7}, {"a9", 9}}));
  EXPECT_EQ(engine.committed(),
            (std::map<std::string, std::int32_t>{{"first", 1}, {"a", 9}, {"b", 4}, {"c", 7}}));
}

INSTANTIATE_TEST_SUITE_P(Stages, StagedFailures, ::testing::Values("apply", "flushed", "commit"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace eggfall::backend::testing
