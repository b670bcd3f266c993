#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

namespace eggfall::backend {

// The writes other than score uploads (logins, notification reports)
// group-committed, as the uploads are (ScoreBatcher): each caller queues its
// work and waits; one thread takes everything queued so far and runs it in
// one write transaction. A flood of reports then costs the writer's lock
// and the disk's flush once per batch, not once per report, so it leaves
// the uploads their turns (before, each report was a transaction and a
// flush of its own, and uploads waited behind each). No timer: what comes
// while a batch commits forms the next one.
class SqliteWriteGroup {
 public:
  using Work = std::function<void()>;
  // Runs every work of a batch inside one transaction and commits it; throws
  // (rolled back) to fail them.
  using Commit = std::function<void(std::span<const Work* const>)>;

  explicit SqliteWriteGroup(Commit commit, std::size_t maxBatch = 256);
  // Commits what is queued, then stops.
  ~SqliteWriteGroup();
  SqliteWriteGroup(const SqliteWriteGroup&) = delete;
  SqliteWriteGroup& operator=(const SqliteWriteGroup&) = delete;

  // Returns once `work` is committed; rethrows its failure. A batch that
  // fails is tried again one work at a time, so one failing write fails no
  // other.
  void Run(const Work& work);

 private:
  struct Pending {
    const Work* work;
    bool done = false;
    std::exception_ptr failure;
  };
  void Loop();

  const Commit commit_;
  const std::size_t maxBatch_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable committed_;
  std::deque<Pending*> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace eggfall::backend
