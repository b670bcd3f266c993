#include "backend/ScoreBatcher.h"

#include <exception>
#include <optional>

namespace eggfall::backend {

struct ScoreBatcher::Waiter {
  ScoreUpload upload;
  std::optional<PlayerChange> change;
  std::exception_ptr error;
  bool done = false;
  // Each waiter has its own, so finishing a batch wakes exactly its uploaders.
  std::condition_variable finished;
};

ScoreBatcher::ScoreBatcher(Commit commit, std::size_t maxBatch)
    : commit_(std::move(commit)), maxBatch_(maxBatch == 0 ? 1 : maxBatch) {
  writer_ = std::thread([this] { WriterLoop(); });
}

ScoreBatcher::~ScoreBatcher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  writer_.join();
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
    lock.lock();
    for (Waiter* waiter : batch) {
      waiter->done = true;
      waiter->finished.notify_one();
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
