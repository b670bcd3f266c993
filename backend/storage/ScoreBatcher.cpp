#include "ScoreBatcher.h"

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

ScoreBatcher::ScoreBatcher(Stages stages, std::size_t maxBatch)
    : stages_(std::move(stages)), maxBatch_(maxBatch == 0 ? 1 : maxBatch) {
  writer_ = std::thread([this] { StagedWriterLoop(); });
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

void ScoreBatcher::Take(std::vector<Waiter*>& batch) {
  batch.clear();
  while (!queue_.empty() && batch.size() < maxBatch_) {
    batch.push_back(queue_.front());
    queue_.pop_front();
  }
}

void ScoreBatcher::Deliver(std::vector<Waiter*>& batch) {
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
  std::lock_guard lock(mutex_);
  for (Waiter* waiter : batch) {
    if (waiter != nullptr) {
      waiter->done = true;
      waiter->finished.notify_one();
    }
  }
  batch.clear();
}

void ScoreBatcher::WriterLoop() {
  std::vector<Waiter*> batch;
  std::unique_lock lock(mutex_);
  while (true) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) {
      return;  // stopping, and nothing is left to commit
    }
    Take(batch);
    lock.unlock();
    CommitBatch(batch);
    Deliver(batch);
    lock.lock();
  }
}

void ScoreBatcher::StagedWriterLoop() {
  std::vector<Waiter*> batch;
  std::vector<Waiter*> next;
  std::vector<ScoreUpload> uploads;
  std::vector<ScoreUpload> nextUploads;
  bool started = false;  // `batch` is started
  for (;;) {
    if (batch.empty()) {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {
        return;  // stopping, and nothing is left to commit
      }
      Take(batch);
      started = false;
    }
    if (!started) {
      // (A started batch's uploads are already there, and the journal's
      // thread may be reading them.)
      uploads.clear();
      for (Waiter* waiter : batch) {
        uploads.push_back(waiter->upload);
      }
    }
    bool nextStarted = false;
    std::exception_ptr failure;
    bool applied = false;
    try {
      if (!started) {
        stages_.start(uploads);
        started = true;
      }
      std::vector<PlayerChange> changes = stages_.apply(uploads);
      applied = true;
      stages_.flushed();
      // The next batch's flush starts now, while this one commits.
      {
        std::lock_guard lock(mutex_);
        Take(next);
      }
      if (!next.empty()) {
        nextUploads.clear();
        for (Waiter* waiter : next) {
          nextUploads.push_back(waiter->upload);
        }
        try {
          stages_.start(nextUploads);
          nextStarted = true;
        } catch (...) {
          // Not started: queued again in front, to be taken as it was.
          std::lock_guard lock(mutex_);
          queue_.insert(queue_.begin(), next.begin(), next.end());
          next.clear();
        }
      }
      stages_.commit();
      Hand(batch, changes);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // A batch that was applied is rolled back by the stage that threw;
      // one started and not applied is dropped here.
      if (started && !applied) {
        stages_.drop();
      }
      if (nextStarted) {
        // Started after this batch, so its flush counts for nothing: it is
        // started again after this batch's retries, keeping arrival order.
        stages_.drop();
        nextStarted = false;
      }
      if (batch.size() == 1) {
        batch[0]->error = failure;
      } else {
        // The whole batch was rolled back; one upload at a time keeps a
        // single failing upload from failing the others.
        for (Waiter* waiter : batch) {
          CommitAlone(waiter);
        }
      }
    }
    Deliver(batch);
    batch.swap(next);
    next.clear();
    std::swap(uploads, nextUploads);
    started = nextStarted;
  }
}

void ScoreBatcher::CommitAlone(Waiter* waiter) {
  ScoreUpload upload = waiter->upload;
  std::span<const ScoreUpload> one(&upload, 1);
  try {
    stages_.start(one);
    std::vector<PlayerChange> changes;
    try {
      changes = stages_.apply(one);
    } catch (...) {
      stages_.drop();
      throw;
    }
    stages_.flushed();
    stages_.commit();
    Hand(std::span<Waiter* const>(&waiter, 1), changes);
  } catch (...) {
    waiter->error = std::current_exception();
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

void ScoreBatcher::Hand(std::span<Waiter* const> batch, const std::vector<PlayerChange>& changes) {
  if (changes.size() != batch.size()) {
    throw StorageError("score batch returned " + std::to_string(changes.size()) + " results for " +
                       std::to_string(batch.size()) + (batch.size() == 1 ? " upload" : " uploads"));
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    batch[i]->change = changes[i];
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
    Hand(batch, changes);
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
