#pragma once

#include <cstdint>
#include <functional>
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

// What one player and everybody together may hold in the verification
// queue: a person plays one run at a time and its upload is queued within
// moments, so a few cover the runs of a spell offline sent together.
inline constexpr std::int64_t kQueuedRunsPerPlayer = 4;
// Everybody's, by default (`--max-queued-runs`): at the replay rate of one
// core (bench_replay) some minutes of work.
inline constexpr std::int64_t kQueuedRunsInAll = 2000;
// Replaying a run costs its play time (its frames), and that cost is charged
// to the player who sent it: the runs one player uploads within an hour may
// add up to an hour of play (a person plays one run at a time), plus the
// ticket slack. The queue takes the runs of the players charged least first.
inline constexpr std::int64_t kPlayWindowMs = 3600 * 1000;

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
  std::int64_t frames = 0;
  // The most runs everybody may have queued, this one included.
  std::int64_t queueLimit = kQueuedRunsInAll;
  // The game's frame rate cap: no run holds more frames than it gives in
  // its ticket's age.
  std::int64_t fastestFrameRate = 60;
};

enum class RunUploadVerdict {
  Queued,
  UnknownTicket,  // no such nonce, or another player's
  TicketUsed,
  TicketExpired,
  WrongSeed,         // the record was not played on the ticket's seed
  LongerThanTicket,  // the record lasts longer than its ticket has existed
  TooManyFrames,     // more frames than the game's frame rate gives in that time
  PlayerQueueFull,   // the player has kQueuedRunsPerPlayer runs queued
  PlayedTooMuch,     // the player's runs of the last hour already add up to it
  QueueFull,         // the run's queueLimit runs are queued
};

// The ticket of an upload as the storage found it, and the queue then.
struct TicketAtUpload {
  std::string userId;
  std::uint32_t seed = 0;
  std::int64_t issuedAtMs = 0;
  std::int64_t expiresAtMs = 0;
  bool used = false;
};
struct QueueLoad {
  std::int64_t playerQueued = 0;    // the player's runs waiting
  std::int64_t allQueued = 0;       // everybody's (counted up to kQueuedRunsInAll)
  std::int64_t playerPlayedMs = 0;  // the player's runs uploaded in the last kPlayWindowMs
};

// Whether `run` may be queued on `ticket` (nullopt: no such nonce) with the
// queue as `load` says, at `nowMs`. Every storage decides with this, inside
// the transaction that stores the run. `load` is asked for only once the
// ticket and the record agree.
RunUploadVerdict JudgeUpload(const NewRun& run, const std::optional<TicketAtUpload>& ticket,
                             const std::function<QueueLoad()>& load, std::int64_t nowMs);

struct RunUploadResult {
  RunUploadVerdict verdict = RunUploadVerdict::UnknownTicket;
  std::int64_t runId = 0;  // when queued
};

// Suspect: it replays to its claimed score, but its play is beyond what a
// person can do (the error names how); kept off the verified board.
enum class RunStatus { Queued, Verified, Failed, Bot, Suspect };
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
  std::string error;                          // why it failed or is suspect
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
