#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eggfall {

enum class LogLevel { Info, Warning, Error };

/// One entry of the debug log.
struct LogEntry {
  LogLevel level;
  std::string text;
};

/// The debug log: info, warning and error entries. Entries go to standard
/// error with their level ("[info] ...") unless echo is off, and are kept in
/// memory while capture is on, so tests can read what was written.
class Log {
 public:
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  /// Standard-error echo; on by default.
  void SetEcho(bool echo) { echo_ = echo; }
  /// Keeps every entry in `entries()` while on; off by default.
  void SetCapture(bool capture) { capture_ = capture; }
  const std::vector<LogEntry>& entries() const { return entries_; }
  void Clear() { entries_.clear(); }

  /// True if some captured entry of `level` contains `fragment`.
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  /// How many captured entries contain `fragment`.
  int Count(std::string_view fragment) const;

  static const char* LevelName(LogLevel level);

 private:
  bool echo_ = true;
  bool capture_ = false;
  std::vector<LogEntry> entries_;
};

}  // namespace eggfall
