/*
 * Writes JSON lines to a stdio file, stamping each with the UTC time in Line(). Write() and
 * Event() put their line out at once, while Refused() counts in a tally that FlushRefusals() turns
 * into summary lines when an interval ends. One mutex guards the tally, the writes and the file
 * swap; it is not recursive, so no method may call another that locks while holding it.
 */
#include "AccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace eggfall::backend {
namespace {

std::string UtcNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char full[48];
  // Padded to three digits: 7 ms is written as ".007Z".
  std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms));
  return full;
}

}  // namespace

AccessLog::AccessLog(std::FILE* file, std::chrono::milliseconds refusalInterval)
    : file_(file), refusals_(refusalInterval) {}

AccessLog::AccessLog(const std::string& path) : file_(nullptr), path_(path) {
  Reopen();
}

AccessLog::~AccessLog() {
  // Must precede the close, as it writes the remaining counts to that file.
  FlushRefusals(true);
  if (std::FILE* file = file_.load(); !path_.empty() && file != nullptr) {
    std::fclose(file);
  }
}

bool AccessLog::Reopen() {
  if (path_.empty()) {
    return true;
  }
  int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  std::FILE* fresh = fd < 0 ? nullptr : fdopen(fd, "a");
  if (fresh == nullptr) {
    // When fdopen() fails it leaves the descriptor open, so it is closed here.
    if (fd >= 0) {
      close(fd);
    }
    return false;
  }
  // The file is opened before locking, so writers wait only for the swap, and none can still be
  // using the old file when it is closed.
  std::lock_guard lock(mutex_);
  if (std::FILE* old = file_.exchange(fresh); old != nullptr) {
    std::fclose(old);
  }
  return true;
}

void AccessLog::Write(nlohmann::json entry) {
  if (!enabled()) {
    return;
  }
  std::string line = Line(std::move(entry));
  std::lock_guard lock(mutex_);
  // Not null here: the check above saw a file, and Reopen() only ever swaps in another open one.
  std::FILE* file = file_.load();
  std::fwrite(line.data(), 1, line.size(), file);
  std::fflush(file);
}

std::string AccessLog::Line(nlohmann::json entry) {
  entry["ts"] = UtcNow();
  // Replace, not throw, on bytes that are not UTF-8: a log line must never
  // take a request down.
  std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line += '\n';
  return line;
}

void AccessLog::Refused(const std::string& client, int status, const std::string& error,
                        nlohmann::json entry) {
  if (!enabled()) {
    return;
  }
  auto now = RefusalTally::Clock::now();
  bool first = false;
  bool due = false;
  {
    // Both answers are collected under the lock and acted on after its release, since Write() and
    // FlushRefusals() lock again.
    std::lock_guard lock(mutex_);
    first = refusals_.Count(client, status, error, now);
    due = refusals_.Due(now);
  }
  if (first) {
    Write(std::move(entry));
  }
  if (due) {
    FlushRefusals();
  }
}

void AccessLog::FlushRefusals(bool all) {
  auto now = RefusalTally::Clock::now();
  std::lock_guard lock(mutex_);
  std::FILE* file = file_.load();
  // Asked again under this lock, because another thread may have flushed since Refused() looked.
  if (file == nullptr || (!all && !refusals_.Due(now))) {
    return;
  }
  std::string text;
  for (nlohmann::json& entry : refusals_.Take(now)) {
    text += Line(std::move(entry));
  }
  if (!text.empty()) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
  }
}

void AccessLog::Event(const std::string& level, const std::string& event, nlohmann::json fields) {
  // The default argument is a JSON null, which becomes an empty object here.
  if (!fields.is_object()) {
    fields = nlohmann::json::object();
  }
  fields["level"] = level;
  fields["event"] = event;
  Write(std::move(fields));
}

}  // namespace eggfall::backend
