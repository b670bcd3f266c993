/*
 * Turns report kinds into names and back; the reverse lookup compares against the forward one, so
 * the two cannot disagree.
 */
#include "Storage.h"

namespace eggfall::backend {

std::string_view ReportKindName(ReportKind kind) {
  return kind == ReportKind::Sent ? "sent" : "clicked";
}

std::optional<ReportKind> ReportKindFromName(std::string_view name) {
  for (ReportKind kind : {ReportKind::Sent, ReportKind::Clicked}) {
    if (name == ReportKindName(kind)) {
      return kind;
    }
  }
  return std::nullopt;
}

}  // namespace eggfall::backend
