/*
 * Keeps a queue of path and content pairs that one worker thread, started by the first write,
 * takes from the front and saves one at a time. A single mutex guards the queue, the flags and the
 * errors, and the worker lets go of it during the disk write so callers can queue more meanwhile.
 * Failures are collected as text until the caller takes them.
 */
#include "platform/gameservices/BackgroundFileWriter.h"

#include <algorithm>

#include <signal.h>

#include "platform/storage/FileSystem.h"

namespace eggfall {

BackgroundFileWriter::~BackgroundFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void BackgroundFileWriter::Write(const std::string& path, std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const auto& item) { return item.first == path; });
    // A replaced content keeps its place in the queue. An item the worker has already taken is no
    // longer found here, so the newer content is queued behind it.
    if (it != queue_.end())
      it->second = std::move(bytes);
    else
      queue_.emplace_back(path, std::move(bytes));
    if (!thread_.joinable())
      thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void BackgroundFileWriter::Flush() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the worker removes an item before writing it, and busy_ covers
  // that one.
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<std::string> BackgroundFileWriter::TakeErrors() {
  std::lock_guard lock(mutex_);
  return std::exchange(errors_, {});
}

void BackgroundFileWriter::Run() {
  // Signals (a quit asked for by Ctrl+C) belong to the main thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) {
      // Stopping with nothing left to write.
      return;
    }
    auto [path, bytes] = std::move(queue_.front());
    queue_.erase(queue_.begin());
    busy_ = true;
    lock.unlock();
    auto error = FileSystem::WriteFileAtomic(path, bytes);
    lock.lock();
    busy_ = false;
    if (error)
      errors_.push_back(path + " could not be written: " + *error);
    if (queue_.empty())
      idle_.notify_all();
  }
}

}  // namespace eggfall
