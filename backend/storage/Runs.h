#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eggfall::backend {

// Proven scores: before a run the game takes a ticket (a nonce and the seed
// the server chose for it); after the run it uploads the record, which the
// server replays with the game's own simulation before its score may count.

// How many finished runs of one player are kept (beside their best verified
// one).
inline constexpr std::int64_t kRunsKeptPerPlayer = 50;

// A run cannot have been played for longer than its ticket has existed; a
// record that claims so is refused at the upload, so a client cannot fill the
// verification queue with long replays of runs it never played. The slack
// covers the clocks of several server processes (each stamps the tickets it
// issues) and the start countdown a player may see before the run's ticket
// is taken.
inline constexpr std::int64_t kTicketAgeSlackMs = 30 * 1000;

// A ticket as stored. Each is used by at most one upload.
struct RunTicketRow {
  std::string nonce;  // 32 lower-case hex, the key
  std::string userId;
  std::uint32_t seed = 0;
  std::int64_t issuedAtMs = 0;
  std::int64_t expiresAtMs = 0;
};

// An upload whose signature and record header have been checked.
struct NewRun {
  std::string userId;
  std::string nonce;
  std::uint32_t seed = 0;  // the record's
  std::int32_t claimedScore = 0;
  std::string record;  // the encoded record, as uploaded
  std::int64_t uploadedAtMs = 0;
  std::int64_t playedMs = 0;  // the record's frame times added up
};

enum class RunUploadVerdict {
  Queued,
  UnknownTicket,  // no such nonce, or another player's
  TicketUsed,
  TicketExpired,
  WrongSeed,         // the record was not played on the ticket's seed
  LongerThanTicket,  // the record lasts longer than its ticket has existed
};

struct RunUploadResult {
  RunUploadVerdict verdict = RunUploadVerdict::UnknownTicket;
  std::int64_t runId = 0;  // when queued
};

enum class RunStatus { Queued, Verified, Failed, Bot };
std::string_view RunStatusName(RunStatus status);
std::optional<RunStatus> RunStatusFromName(std::string_view name);

// A run waiting to be replayed.
struct QueuedRun {
  std::int64_t id = 0;
  std::string userId;
  std::uint32_t seed = 0;
  std::int32_t claimedScore = 0;
  std::string record;
};

// What the replay of a queued run found.
struct RunOutcome {
  RunStatus status = RunStatus::Failed;
  std::optional<std::int32_t> verifiedScore;  // the replay's score, when it played
  std::string digest;                         // of the final state, when it played
  std::string error;                          // why it failed
  std::int64_t frames = 0;
  std::int64_t finishedAtMs = 0;
};

// A run as the operator sees it.
struct StoredRun {
  std::int64_t id = 0;
  std::string userId;
  std::string nonce;
  std::uint32_t seed = 0;
  std::int32_t claimedScore = 0;
  RunStatus status = RunStatus::Queued;
  std::optional<std::int32_t> verifiedScore;
  std::string digest;
  std::string error;
  std::int64_t frames = 0;
  std::int64_t recordBytes = 0;
  std::int64_t uploadedAtMs = 0;
  std::int64_t verifiedAtMs = 0;  // 0 while queued
};

}  // namespace eggfall::backend
