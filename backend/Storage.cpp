/*
 * Gives report kinds the words that the SQLite table stores and checks.
 */
#include "backend/Storage.h"

namespace eggfall::backend {

std::string_view ReportKindName(ReportKind kind) {
  return kind == ReportKind::Sent ? "sent" : "clicked";
}

}  // namespace eggfall::backend
