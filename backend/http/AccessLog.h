#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace eggfall::backend {

// One JSON object per line: the server's access log and its own notes
// ("event" entries). Entries never carry the shared key, and requests are
// logged by path and action only: the query holds signatures and personal
// data that have no place in a log.
class AccessLog {
 public:
  // Writes to `file` (not owned); nullptr turns logging off.
  explicit AccessLog(std::FILE* file);
  // Appends to the file at `path` (created readable by its owner only);
  // check `enabled()`.
  explicit AccessLog(const std::string& path);
  ~AccessLog();

  void Write(nlohmann::json entry);

  // A server note: {"event": event, "level": level, ...fields}.
  void Event(const std::string& level, const std::string& event, nlohmann::json fields = {});

  // Opens the file at the path again, so a log rotated away (renamed by
  // logrotate) is left behind and a fresh one started. False, and logging
  // goes on to the old file, when it cannot be opened.
  bool Reopen();

  bool enabled() const { return file_ != nullptr; }

 private:
  std::FILE* file_;
  std::string path_;  // empty: file_ is not ours
  std::mutex mutex_;
};

}  // namespace eggfall::backend
