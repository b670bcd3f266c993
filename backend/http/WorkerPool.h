#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eggfall::backend {

// A fixed set of threads for the work that blocks (database reads, waiting for
// a group commit), so the threads that move bytes never wait on storage. The
// queue is bounded: past it, work is refused at once rather than piling up
// memory and latency behind a stalled database.
class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t queueLimit);
  ~WorkerPool();  // finishes the work already queued, then joins

  // Queues `task`; false (and `task` dropped) when the queue is full or the
  // pool is stopping.
  bool TrySubmit(std::function<void()> task);

  void Stop();

  // Work queued or running.
  std::size_t Pending();

 private:
  void Run();

  std::size_t queueLimit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace eggfall::backend
