/*
 * Maps run statuses to names and back, and decides whether an upload may be queued. JudgeUpload
 * returns the first rule broken, going from the ticket to the record's length and then the queue,
 * so the order settles which refusal is reported.
 */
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
    case RunStatus::Suspect:
      return "suspect";
  }
  return "failed";
}

std::optional<RunStatus> RunStatusFromName(std::string_view name) {
  // A status missing from this list would have a name that does not read back.
  for (RunStatus status : {RunStatus::Queued, RunStatus::Verified, RunStatus::Failed,
                           RunStatus::Bot, RunStatus::Suspect}) {
    if (RunStatusName(status) == name) {
      return status;
    }
  }
  return std::nullopt;
}

RunUploadVerdict JudgeUpload(const NewRun& run, const std::optional<TicketAtUpload>& ticket,
                             const std::function<QueueLoad()>& load, std::int64_t nowMs) {
  if (!ticket || ticket->userId != run.userId) {
    return RunUploadVerdict::UnknownTicket;
  }
  if (ticket->used) {
    return RunUploadVerdict::TicketUsed;
  }
  if (ticket->expiresAtMs < nowMs) {
    return RunUploadVerdict::TicketExpired;
  }
  if (ticket->seed != run.seed) {
    return RunUploadVerdict::WrongSeed;
  }
  const std::int64_t ageMs = nowMs - ticket->issuedAtMs;
  if (run.playedMs > ageMs + kTicketAgeSlackMs) {
    return RunUploadVerdict::LongerThanTicket;
  }
  // Multiplied out to avoid a rounding division: at 60 frames a second, a ticket 10 s old allows
  // 40 * 60 = 2400 frames.
  if (run.frames * 1000 > (ageMs + kTicketAgeSlackMs) * run.fastestFrameRate) {
    return RunUploadVerdict::TooManyFrames;
  }
  const QueueLoad queue = load();
  if (queue.playerQueued >= kQueuedRunsPerPlayer) {
    return RunUploadVerdict::PlayerQueueFull;
  }
  // The sum may reach 3630000 ms exactly; one more is refused.
  if (queue.playerPlayedMs + run.playedMs > kPlayWindowMs + kTicketAgeSlackMs) {
    return RunUploadVerdict::PlayedTooMuch;
  }
  if (queue.allQueued >= run.queueLimit) {
    return RunUploadVerdict::QueueFull;
  }
  return RunUploadVerdict::Queued;
}

}  // namespace eggfall::backend
