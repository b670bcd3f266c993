#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "RefusalTally.h"

namespace eggfall::backend {

// One JSON object per line: the server's access log and its own notes
// ("event" entries). Entries never carry the shared key, and requests are
// logged by path and action only: the query holds signatures and personal
// data that have no place in a log.
class AccessLog {
 public:
  // Writes to `file` (not owned); nullptr turns logging off. Refusals are
  // summed over `refusalInterval`.
  explicit AccessLog(std::FILE* file,
                     std::chrono::milliseconds refusalInterval = std::chrono::seconds(10));
  // Appends to the file at `path` (created readable by its owner only);
  // check `enabled()`.
  explicit AccessLog(const std::string& path);
  ~AccessLog();

  void Write(nlohmann::json entry);

  // A refused request (any answer of 400 and up but 500), whose access-log
  // line is `entry`: counted, and written as one "refused" line per client
  // per interval (RefusalTally); the client's first refusal of an interval
  // is also written as it is.
  void Refused(const std::string& client, int status, const std::string& error,
               nlohmann::json entry);
  // Writes the refusals of an interval that is over; all of them with
  // `all`. Called now and then (and the destructor writes what is left).
  void FlushRefusals(bool all = false);

  // A server note: {"event": event, "level": level, ...fields}.
  void Event(const std::string& level, const std::string& event, nlohmann::json fields = {});

  // Opens the file at the path again, so a log rotated away (renamed by
  // logrotate) is left behind and a fresh one started. False, and logging
  // goes on to the old file, when it cannot be opened.
  bool Reopen();

  bool enabled() const { return file_.load(std::memory_order_relaxed) != nullptr; }

 private:
  static std::string Line(nlohmann::json entry);

  // Atomic: requests ask whether there is a log while a SIGHUP swaps in the
  // fresh file (under `mutex_`, as every write is).
  std::atomic<std::FILE*> file_;
  std::string path_;  // empty: file_ is not ours
  std::mutex mutex_;
  RefusalTally refusals_;  // under mutex_
};

}  // namespace eggfall::backend
