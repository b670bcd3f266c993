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

  void Write(nlohmann::json entry);

  // A server note: {"event": event, "level": level, ...fields}.
  void Event(const std::string& level, const std::string& event, nlohmann::json fields = {});

  bool enabled() const { return file_ != nullptr; }

 private:
  std::FILE* file_;
  std::mutex mutex_;
};

}  // namespace eggfall::backend
