#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace eggfall {

/// Writes files atomically (`FileSystem::WriteFileAtomic`) on a thread of
/// its own, so a write that waits for the disk never holds up a frame.
/// Writes to one path coalesce: a newer content replaces one not yet
/// started. Destruction finishes what was asked.
class BackgroundFileWriter {
 public:
  BackgroundFileWriter() = default;
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  void Write(const std::string& path, std::string bytes);
  /// Waits until every write asked for so far is done.
  void Flush();
  /// The reasons of the writes that failed since the last call, for the
  /// caller to log on its own thread.
  std::vector<std::string> TakeErrors();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::pair<std::string, std::string>> queue_;
  // Unused by the browser's writer, which writes at once and has no thread.
  [[maybe_unused]] bool busy_ = false;
  [[maybe_unused]] bool stop_ = false;
  std::vector<std::string> errors_;
  std::thread thread_;
};

}  // namespace eggfall
