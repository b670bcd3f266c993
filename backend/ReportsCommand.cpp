#include "backend/ReportsCommand.h"

#include <cstdio>
#include <ctime>
#include <ostream>

namespace eggfall::backend {
namespace {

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
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  for (const Report& report : storage->Reports(kind, limit)) {
    out << FormatUtcMs(report.receivedAtMs) << "\t" << ReportKindName(report.kind) << "\t"
        << report.userId << "\t" << report.notificationId << "\t" << report.timeText << "\n";
  }
  return 0;
}

}  // namespace eggfall::backend
