#include "Runs.h"

namespace eggfall::backend {

std::string_view RunStatusName(RunStatus status) {
  switch (status) {
    case RunStatus::Queued:
      return "queued";
    case RunStatus::Verified:
      return "verified";
    case RunStatus::Failed:
      return "failed";
    case RunStatus::Bot:
      return "bot";
  }
  return "failed";
}

std::optional<RunStatus> RunStatusFromName(std::string_view name) {
  for (RunStatus status :
       {RunStatus::Queued, RunStatus::Verified, RunStatus::Failed, RunStatus::Bot}) {
    if (RunStatusName(status) == name) {
      return status;
    }
  }
  return std::nullopt;
}

}  // namespace eggfall::backend
