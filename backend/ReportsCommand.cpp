/*
 * Prints stored notification reports as tab-separated lines, after checking the command's words
 * and options. Bad usage returns 2, storage that cannot be opened returns 1 and a finished listing
 * returns 0. Texts from devices go through Printable, which keeps each report on one line.
 */
#include "backend/ReportsCommand.h"

#include <cstdio>
#include <ctime>
#include <ostream>

namespace eggfall::backend {
namespace {

// Splits off the milliseconds because strftime has no field for them: 1500 becomes
// 1970-01-01T00:00:01.500Z.
std::string FormatUtcMs(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char full[48];
  std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms % 1000));
  return full;
}

// Shows texts that came from devices with their control characters (C0, DEL,
// C1, line and paragraph separators) written as \u escapes: rows stored by
// older versions may hold them, and they must not act on the terminal.
std::string Printable(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Gives 0 beyond the end, which matches none of the sequences below, so a character cut short
    // is copied as it stands.
    auto next = [&](std::size_t k) {
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    unsigned code = 0;
    std::size_t length = 0;
    // Tab and newline are included, so a text cannot add columns or rows to the output.
    if (c < 0x20 || c == 0x7f) {
      code = c;
      length = 1;
    } else if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {
      code = next(1);
      length = 2;
    } else if (c == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {
      code = next(2) == 0xa8 ? 0x2028 : 0x2029;
      length = 3;
    }
    // Other bytes, including the rest of UTF-8, are copied unchanged.
    if (length == 0) {
      shown += text[i];
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    shown += escape;
    // The loop adds one itself, so a three-byte separator advances by two here.
    i += length - 1;
  }
  return shown;
}

}  // namespace

int Reports(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.words.size() < 2 || options.words[1] != "list") {
    err << "eggfall-server: reports needs list\n";
    return 2;
  }
  std::optional<ReportKind> kind;
  if (auto name = options.Get("--kind")) {
    kind = ReportKindFromName(*name);
    if (!kind) {
      err << "eggfall-server: --kind must be sent or clicked\n";
      return 2;
    }
  }
  std::size_t limit = 100;
  if (options.Has("--limit")) {
    auto value = IntegerOption(options, "--limit", err);
    if (!value || *value < 1) {
      err << "eggfall-server: --limit must be a positive integer\n";
      return 2;
    }
    limit = static_cast<std::size_t>(*value);
  }
  // Opened only after the options have passed, so a usage mistake does not touch the database.
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  for (const Report& report : storage->Reports(kind, limit)) {
    out << FormatUtcMs(report.firstReceivedAtMs) << "\t" << FormatUtcMs(report.receivedAtMs) << "\t"
        << report.count << "\t" << ReportKindName(report.kind) << "\t" << Printable(report.userId)
        << "\t" << report.notificationId << "\t" << Printable(report.timeText) << "\n";
  }
  return 0;
}

}  // namespace eggfall::backend
