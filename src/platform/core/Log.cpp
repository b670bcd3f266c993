/*
 * Sends each entry to standard error, to memory, or to both, depending on two independent
 * switches. The searches read only the entries kept in memory, so text written while capture was
 * off is not found.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace eggfall {

void Log::Write(LogLevel level, std::string_view text) {
  if (echo_) {
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()),
                 text.data());
  }
  if (capture_)
    entries_.push_back({level, std::string(text)});
}

bool Log::Contains(std::string_view fragment) const {
  for (const auto& e : entries_)
    if (e.text.find(fragment) != std::string::npos)
      return true;
  return false;
}

bool Log::Contains(LogLevel level, std::string_view fragment) const {
  for (const auto& e : entries_)
    if (e.level == level && e.text.find(fragment) != std::string::npos)
      return true;
  return false;
}

// Counts entries, not occurrences: one entry reading "miss miss" adds 1 for "miss".
int Log::Count(std::string_view fragment) const {
  int n = 0;
  for (const auto& e : entries_)
    if (e.text.find(fragment) != std::string::npos)
      ++n;
  return n;
}

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the named levels.
  return "?";
}

}  // namespace eggfall
