/*
 * Checks --kind and --limit before opening the storage, then prints the reports in the order the
 * storage returns them.
 */
#include "ReportsCommand.h"

#include <ostream>

#include "PrintableText.h"

namespace eggfall::backend {

int Reports(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.words.size() < 2 || options.words[1] != "list") {
    err << "eggfall-server: reports needs list\n";
    return 2;
  }
  // Stays empty without --kind, while an unknown name ends the command instead of passing for no
  // filter.
  std::optional<ReportKind> kind;
  if (auto name = options.Get("--kind")) {
    kind = ReportKindFromName(*name);
    if (!kind) {
      err << "eggfall-server: --kind must be sent or clicked\n";
      return 2;
    }
  }
  auto limit = LimitOption(options, 100, err);
  if (!limit) {
    return 2;
  }
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  for (const Report& report : storage->Reports(kind, *limit)) {
    out << FormatUtcMs(report.firstReceivedAtMs) << "\t" << FormatUtcMs(report.receivedAtMs) << "\t"
        << report.count << "\t" << ReportKindName(report.kind) << "\t" << Printable(report.userId)
        << "\t" << report.notificationId << "\t" << Printable(report.timeText) << "\n";
  }
  return 0;
}

}  // namespace eggfall::backend
