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
  std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms));
  return full;
}

}  // namespace

AccessLog::AccessLog(std::FILE* file) : file_(file) {}

AccessLog::AccessLog(const std::string& path) : file_(nullptr), path_(path) {
  Reopen();
}

AccessLog::~AccessLog() {
  if (!path_.empty() && file_ != nullptr) {
    std::fclose(file_);
  }
}

bool AccessLog::Reopen() {
  if (path_.empty()) {
    return true;
  }
  int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  std::FILE* fresh = fd < 0 ? nullptr : fdopen(fd, "a");
  if (fresh == nullptr) {
    if (fd >= 0) {
      close(fd);
    }
    return false;
  }
  std::lock_guard lock(mutex_);
  std::swap(file_, fresh);
  if (fresh != nullptr) {
    std::fclose(fresh);
  }
  return true;
}

void AccessLog::Write(nlohmann::json entry) {
  if (file_ == nullptr) {
    return;
  }
  entry["ts"] = UtcNow();
  // Replace, not throw, on bytes that are not UTF-8: a log line must never
  // take a request down.
  std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line += '\n';
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

void AccessLog::Event(const std::string& level, const std::string& event, nlohmann::json fields) {
  if (!fields.is_object()) {
    fields = nlohmann::json::object();
  }
  fields["level"] = level;
  fields["event"] = event;
  Write(std::move(fields));
}

}  // namespace eggfall::backend
