#include "backend/ScoreBatcher.h"

#include <exception>
#include <memory>
#include <optional>

namespace eggfall::backend {

struct ScoreBatcher::Waiter {
  ScoreUpload upload;
  std::optional<PlayerChange> change;
  std::exception_ptr error;
  bool done = false;
  // Each waiter has its own, so finishing a batch wakes exactly its uploaders.
  std::condition_variable finished;
  // Set for an upload handed over with SubmitLater: the waiter is then owned
  // by the queue, keeps its own copy of the id and is answered by the writer.
  Done later;
  std::string ownedId;
};

ScoreBatcher::ScoreBatcher(Commit commit, std::size_t maxBatch)
    : commit_(std::move(commit)), maxBatch_(maxBatch == 0 ? 1 : maxBatch) {
  writer_ = std::thread([this] { WriterLoop(); });
  answerer_ = std::thread([this] { AnswererLoop(); });
}

ScoreBatcher::~ScoreBatcher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  writer_.join();
  {
    std::lock_guard lock(answerMutex_);
    answererStopping_ = true;
  }
  committed_.notify_one();
  answerer_.join();
}

PlayerChange ScoreBatcher::Submit(ScoreUpload upload) {
  Waiter waiter;
  waiter.upload = upload;
  std::unique_lock lock(mutex_);
  queue_.push_back(&waiter);
  queued_.notify_one();
  waiter.finished.wait(lock, [&] { return waiter.done; });
  if (waiter.error) {
    std::rethrow_exception(waiter.error);
  }
  return *waiter.change;
}

void ScoreBatcher::SubmitLater(ScoreUpload upload, Done done) {
  auto* waiter = new Waiter;
  waiter->ownedId = upload.id;
  waiter->upload = {waiter->ownedId, upload.score};
  waiter->later = std::move(done);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(waiter);
  }
  queued_.notify_one();
}

void ScoreBatcher::WriterLoop() {
  std::vector<Waiter*> batch;
  std::unique_lock lock(mutex_);
  while (true) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) {
      return;  // stopping, and nothing is left to commit
    }
    batch.clear();
    while (!queue_.empty() && batch.size() < maxBatch_) {
      batch.push_back(queue_.front());
      queue_.pop_front();
    }
    lock.unlock();
    CommitBatch(batch);
    // Uploads handed over without a waiting thread are answered by the
    // answerer, so the next commit starts at once.
    bool handed = false;
    {
      std::lock_guard answerLock(answerMutex_);
      for (Waiter*& waiter : batch) {
        if (waiter->later) {
          answers_.push_back(waiter);
          waiter = nullptr;
          handed = true;
        }
      }
    }
    if (handed) {
      committed_.notify_one();
    }
    lock.lock();
    for (Waiter* waiter : batch) {
      if (waiter != nullptr) {
        waiter->done = true;
        waiter->finished.notify_one();
      }
    }
  }
}

void ScoreBatcher::AnswererLoop() {
  std::vector<Waiter*> answering;
  for (;;) {
    {
      std::unique_lock lock(answerMutex_);
      committed_.wait(lock, [&] { return answererStopping_ || !answers_.empty(); });
      if (answers_.empty()) {
        return;  // the writer has stopped and every upload is answered
      }
      answering.assign(answers_.begin(), answers_.end());
      answers_.clear();
    }
    for (Waiter* waiter : answering) {
      std::unique_ptr<Waiter> owned(waiter);
      try {
        owned->later(owned->change, owned->error);
      } catch (...) {
        // The callback answers its client; a failure there cannot undo the
        // commit already made nor fail the other uploads of the batch.
      }
    }
  }
}

void ScoreBatcher::CommitBatch(std::span<Waiter* const> batch) {
  std::vector<ScoreUpload> uploads;
  uploads.reserve(batch.size());
  for (Waiter* waiter : batch) {
    uploads.push_back(waiter->upload);
  }
  try {
    std::vector<PlayerChange> changes = commit_(uploads);
    if (changes.size() != batch.size()) {
      throw StorageError("score batch returned " + std::to_string(changes.size()) +
                         " results for " + std::to_string(batch.size()) + " uploads");
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      batch[i]->change = changes[i];
    }
    return;
  } catch (...) {
    if (batch.size() == 1) {
      batch[0]->error = std::current_exception();
      return;
    }
  }
  // The whole batch was rolled back; committing one at a time keeps a single
  // failing upload from failing the others.
  for (Waiter* waiter : batch) {
    CommitBatch(std::span<Waiter* const>(&waiter, 1));
  }
}

}  // namespace eggfall::backend
