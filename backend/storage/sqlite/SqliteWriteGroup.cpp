/*
 * Gathers writes from several threads into shared commits. Run() queues its caller's work and
 * sleeps until Loop(), on the group's thread, has passed it to commit_ with whatever else was
 * waiting, up to maxBatch_.
 */
#include "SqliteWriteGroup.h"

#include <vector>

namespace eggfall::backend {

SqliteWriteGroup::SqliteWriteGroup(Commit commit, std::size_t maxBatch)
    : commit_(std::move(commit)), maxBatch_(maxBatch), thread_([this] { Loop(); }) {}

SqliteWriteGroup::~SqliteWriteGroup() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  thread_.join();
}

void SqliteWriteGroup::Run(const Work& work) {
  // Can live on the caller's stack because Run() returns only once done is set, after which the
  // loop no longer touches it.
  Pending pending{&work, false, nullptr};
  std::unique_lock lock(mutex_);
  pending_.push_back(&pending);
  queued_.notify_one();
  committed_.wait(lock, [&] { return pending.done; });
  if (pending.failure) {
    std::rethrow_exception(pending.failure);
  }
}

void SqliteWriteGroup::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
    // A stop with works still queued goes on to commit them first.
    if (pending_.empty()) {
      return;  // stopping, nothing left
    }
    std::vector<Pending*> batch;
    while (!pending_.empty() && batch.size() < maxBatch_) {
      batch.push_back(pending_.front());
      pending_.pop_front();
    }
    lock.unlock();
    std::vector<const Work*> works;
    works.reserve(batch.size());
    for (Pending* pending : batch) {
      works.push_back(pending->work);
    }
    try {
      commit_(works);
    } catch (...) {
      // Rolled back: each on its own, so the one at fault fails alone.
      for (Pending* pending : batch) {
        const Work* one[] = {pending->work};
        try {
          // Runs the work a second time, so a work must overwrite its results, as Login does with
          // its change.
          commit_(one);
        } catch (...) {
          pending->failure = std::current_exception();
        }
      }
    }
    lock.lock();
    for (Pending* pending : batch) {
      pending->done = true;
    }
    committed_.notify_all();
  }
}

}  // namespace eggfall::backend
