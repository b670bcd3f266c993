/*
 * Runs queued tasks on a fixed set of threads. TrySubmit puts a task in the queue under the mutex
 * and wakes one thread, and Run takes tasks out in order. Stop sets the flag, wakes the threads
 * and joins them.
 */
#include "WorkerPool.h"

namespace eggfall::backend {

WorkerPool::WorkerPool(std::size_t threads, std::size_t queueLimit) : queueLimit_(queueLimit) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([this] { Run(); });
  }
}

WorkerPool::~WorkerPool() {
  Stop();
}

bool WorkerPool::TrySubmit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= queueLimit_) {
      return false;
    }
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) {
      return;
    }
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) {
      thread.join();
    }
  }
  threads_.clear();
}

std::size_t WorkerPool::Pending() {
  std::lock_guard lock(mutex_);
  return queue_.size() + running_;
}

void WorkerPool::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Reached with an empty queue only when stopping, so queued work is finished before a thread
      // ends.
      if (queue_.empty()) {
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
    }
    // Runs without the mutex. A task must not throw: an exception leaving a thread ends the
    // program.
    task();
    std::lock_guard lock(mutex_);
    --running_;
  }
}

}  // namespace eggfall::backend
