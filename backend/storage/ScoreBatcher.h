#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Storage.h"

namespace eggfall::backend {

// Group commit for score uploads. A durable commit costs a disk flush, and a
// commit that notifies is serialised by PostgreSQL, so one commit per upload
// caps the uploads per second at the commits per second. Instead every
// uploading thread queues its upload here and waits; one writer thread takes
// everything queued so far (up to `maxBatch`) and hands it to `commit`, which
// must store the whole batch in one transaction. Only when that transaction
// has committed does each waiting thread get its answer, so no acknowledged
// score is lost. There is no waiting for a batch to fill: uploads arriving
// while one commit runs simply form the next batch, so a lone upload is
// committed at once.
//
// `commit` gets the uploads in arrival order (one player may appear more than
// once) and returns one PlayerChange per upload, in the same order. When it
// throws for a batch of several uploads, each upload is retried in a batch of
// its own, so one bad upload or a passing conflict fails no one else; the
// upload that still fails alone gets the exception from Submit.
class ScoreBatcher {
 public:
  using Commit = std::function<std::vector<PlayerChange>(std::span<const ScoreUpload>)>;

  explicit ScoreBatcher(Commit commit, std::size_t maxBatch = 256);

  // A commit in stages, for a store whose batch becomes durable through a
  // slow flush of its own that can run while the batch before it commits:
  // `start` begins a batch's flush and returns at once; `apply` writes the
  // oldest started batch, leaving it uncommitted, and returns its changes;
  // `flushed` waits for that batch's flush; `commit` completes it; `drop`
  // forgets the oldest started batch that is not applied (its flush, done or
  // not, counts for nothing). `apply`, `flushed` and `commit` throw with
  // nothing of the batch kept. Batches are started, applied and committed in
  // arrival order; the writer starts the next batch (everything queued by
  // then) as soon as one batch's flush is done and before committing it, so
  // the flushes follow each other with nothing in between.
  struct Stages {
    std::function<void(std::span<const ScoreUpload>)> start;
    std::function<std::vector<PlayerChange>(std::span<const ScoreUpload>)> apply;
    std::function<void()> flushed;
    std::function<void()> commit;
    std::function<void()> drop;
  };
  ScoreBatcher(Stages stages, std::size_t maxBatch = 256);
  // Commits whatever is still queued, then stops the writer.
  ~ScoreBatcher();
  ScoreBatcher(const ScoreBatcher&) = delete;
  ScoreBatcher& operator=(const ScoreBatcher&) = delete;

  // Blocks until the upload is committed; returns its change or rethrows its
  // failure. `upload.id` only needs to live until this returns.
  PlayerChange Submit(ScoreUpload upload);

  // Queues the upload and returns at once; after the batch's commit the
  // batcher's answering thread calls `done` with the change, or with the failure (the
  // change then unset). No thread waits meanwhile, so an event loop can hand
  // uploads over without a thread parked for each.
  using Done = std::function<void(std::optional<PlayerChange>, std::exception_ptr)>;
  void SubmitLater(ScoreUpload upload, Done done);

 private:
  struct Waiter;
  void WriterLoop();
  void StagedWriterLoop();
  void AnswererLoop();
  void CommitBatch(std::span<Waiter* const> batch);
  // Gives each upload of `batch` its change; throws if the store returned
  // another number of them.
  static void Hand(std::span<Waiter* const> batch, const std::vector<PlayerChange>& changes);
  // Takes up to `maxBatch_` queued uploads into `batch`; mutex_ held.
  void Take(std::vector<Waiter*>& batch);
  // Answers a finished batch; mutex_ not held.
  void Deliver(std::vector<Waiter*>& batch);
  // Stages one upload by itself, all stages in a row.
  void CommitAlone(Waiter* waiter);

  Commit commit_;
  Stages stages_;
  std::size_t maxBatch_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Waiter*> queue_;
  bool stopping_ = false;
  std::thread writer_;
  // Committed uploads of SubmitLater, answered (their callbacks run) on a
  // thread of their own while the writer commits the next batch.
  std::mutex answerMutex_;
  std::condition_variable committed_;
  std::deque<Waiter*> answers_;
  bool answererStopping_ = false;
  std::thread answerer_;
};

}  // namespace eggfall::backend
