/*
 * Issues run tickets, takes in the records played on them and has worker threads replay the queued
 * runs to confirm their scores. IssueTicket stores a nonce and the seed derived from it; Upload
 * checks a record against its ticket and leaves the final word, and the queueing, to storage. The
 * workers take runs through VerifyOne, where Verify turns a replay into an outcome and, when proof
 * is required, raises the leaderboard. The mutex guards stopping_ and the upload count, which
 * together with wake_ tell idle workers when to look again.
 */
#include "RunProofs.h"

#include <openssl/rand.h>

#include <algorithm>

#include "game/record/RunLimits.h"
#include "server/protocol/ApiPassword.h"
#include "server/protocol/RunRequests.h"

namespace eggfall::backend {
namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// 16 random bytes written as 32 hex digits. Without random bytes no ticket is issued, since a
// guessable nonce would be worse than an error.
std::string NewNonce() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    throw StorageError("no random bytes for a ticket");
  }
  return LowerHex(bytes, sizeof bytes);
}

// An idle worker looks at the queue this often even when nothing was uploaded
// here: other processes on the same database queue runs too.
constexpr std::chrono::milliseconds kIdlePoll{500};
// Tickets are dropped this long after they expired (used or not): the used
// ones' runs keep their nonce, so an old ticket is simply unknown.
constexpr std::int64_t kTicketKeepMs = 24LL * 3600 * 1000;
constexpr std::chrono::minutes kTicketSweep{10};
// When to come back with a run the queue would not take (its ticket stays
// unused): a player's own queue moves with a replay or two, the hour's play
// with the window, everybody's with the verifying threads.
constexpr int kPlayerRetrySeconds = 10;
constexpr int kPlayedRetrySeconds = 300;
constexpr int kQueueRetrySeconds = 30;

}  // namespace

// The seed is the first 8 hex digits of the HMAC, 32 bits: a hash starting 0000001f gives 31. The
// same secret, nonce and user always give the same seed, and without the secret it cannot be
// worked out from the nonce.
std::uint32_t RunProofs::SeedOf(std::string_view secret, std::string_view nonce,
                                std::string_view userId) {
  std::string message(nonce);
  message += ':';
  message += userId;
  std::string hex = HmacSha256Hex(secret, message);
  return static_cast<std::uint32_t>(std::stoul(hex.substr(0, 8), nullptr, 16));
}

RunProofs::RunProofs(Storage& storage, Leaderboard& leaderboard,
                     std::shared_ptr<RunChecker> checker, ProofOptions options, AccessLog& log)
    : storage_(storage),
      leaderboard_(leaderboard),
      checker_(std::move(checker)),
      options_(options),
      log_(log),
      secret_(storage.ProofSecret()),
      ticketsPerPlayer_(options.ticketsPerPlayerPerSecond, options.ticketBurstPerPlayer) {
  if (!options_.startWorkers) {
    return;
  }
  // At least one thread even when the options say 0; startWorkers is the switch for having none.
  // The threads start in the constructor's body, when the members they use are initialised.
  std::size_t threads = std::max<std::size_t>(options_.verifyThreads, 1);
  for (std::size_t i = 0; i < threads; ++i) {
    workers_.emplace_back([this, i] { WorkerLoop(i); });
  }
}

RunProofs::~RunProofs() {
  {
    // Set under the mutex, so that a worker cannot test the flag, miss the notification and then
    // go to sleep. The workers are joined here because they use this object's members.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

std::optional<RunProofs::Ticket> RunProofs::IssueTicket(const std::string& userId) {
  // Asked first, so that a refused request costs neither random bytes nor a row in storage.
  if (!ticketsPerPlayer_.Allow(userId)) {
    return std::nullopt;
  }
  RunTicketRow row;
  row.nonce = NewNonce();
  row.userId = userId;
  row.seed = SeedOf(secret_, row.nonce, userId);
  row.issuedAtMs = NowMs();
  auto lifetimeMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(options_.ticketLifetime).count();
  row.expiresAtMs = row.issuedAtMs + lifetimeMs;
  storage_.AddRunTicket(row);
  return Ticket{row.nonce, row.seed, static_cast<std::int64_t>(options_.ticketLifetime.count())};
}

RunProofs::UploadAnswer RunProofs::Upload(const std::string& userId, const std::string& nonce,
                                          std::string body) {
  RecordHeader header;
  // The checks up to StoreRun need the record alone, so a record refused by them never reaches
  // storage.
  if (auto problem = checker_->ReadHeader(body, header)) {
    return {400, "not a run record: " + *problem};
  }
  if (header.nonce != nonce) {
    return {400, "the record was not played on this ticket"};
  }
  if (!header.impossible.empty()) {
    return {400, "not a record the game makes: " + header.impossible};
  }
  NewRun run;
  run.userId = userId;
  run.nonce = nonce;
  run.seed = header.seed;
  run.claimedScore = header.claimedScore;
  run.playedMs = header.playedMs;
  run.frames = header.frames;
  run.queueLimit = options_.maxQueuedRuns;
  run.fastestFrameRate = kFastestFrameRate;
  // Moved only now, as the header had to be read from the body first.
  run.record = std::move(body);
  std::int64_t now = NowMs();
  run.uploadedAtMs = now;
  // Ticket, limits and queue are judged in this one call; any verdict but Queued becomes an error
  // answer. The three queue verdicts also carry the seconds after which to try again.
  RunUploadResult result = storage_.StoreRun(run, now);
  switch (result.verdict) {
    case RunUploadVerdict::Queued:
      break;
    case RunUploadVerdict::UnknownTicket:
      return {404, "unknown ticket"};
    case RunUploadVerdict::TicketUsed:
      return {409, "ticket already used"};
    case RunUploadVerdict::TicketExpired:
      return {410, "ticket expired"};
    case RunUploadVerdict::WrongSeed:
      return {400, "the record's seed is not its ticket's"};
    case RunUploadVerdict::LongerThanTicket:
      return {400, "the record is longer than its ticket's age"};
    case RunUploadVerdict::TooManyFrames:
      return {400, "the record holds more frames than the game plays in its ticket's age"};
    case RunUploadVerdict::PlayerQueueFull:
      return {429, "this player's runs wait for verification already", 0, kPlayerRetrySeconds};
    case RunUploadVerdict::PlayedTooMuch:
      return {429, "this player's runs of the last hour add up to an hour of play", 0,
              kPlayedRetrySeconds};
    case RunUploadVerdict::QueueFull:
      return {503, "the verification queue is full", 0, kQueueRetrySeconds};
  }
  {
    // Counted before the notification: a worker compares this number with the one it saw before
    // searching the queue.
    std::lock_guard lock(mutex_);
    ++uploads_;
  }
  wake_.notify_one();
  return {202, "", result.runId};
}

std::int32_t RunProofs::UpdateScore(const std::string& id, std::int32_t score) {
  if (!options_.requireProof) {
    return leaderboard_.UpdateScore(id, score);
  }
  // The player exists as before (a new one with nothing on the board yet).
  std::int32_t board = leaderboard_.UpdateScore(id, 0);
  // The player is told the higher of the two, while the claimed score stays off the board: a board
  // score of 500 and an unverified 900 answer 900.
  return std::max(board, storage_.KeepUnverifiedScore(id, score));
}

std::int32_t RunProofs::LoginScore(const std::string& id, std::int32_t boardScore) {
  if (!options_.requireProof) {
    return boardScore;
  }
  return std::max(boardScore, storage_.UnverifiedScore(id));
}

// The first finding decides: a failed replay, a score other than the claimed one, a bot, play
// beyond human limits, and only then Verified. Runs inside storage's VerifyNextRun, which gets the
// outcome back.
RunOutcome RunProofs::Verify(const QueuedRun& run) {
  RunOutcome outcome;
  ReplayVerdict verdict;
  try {
    verdict = checker_->Replay(run.record);
  } catch (const std::exception& error) {
    verdict.ok = false;
    verdict.error = std::string("replay failed: ") + error.what();
  }
  outcome.finishedAtMs = NowMs();
  if (!verdict.ok) {
    outcome.status = RunStatus::Failed;
    outcome.error = verdict.error.empty() ? "the record does not replay" : verdict.error;
    return outcome;
  }
  // Filled in before the score is compared, so a Failed outcome can carry a score too; callers
  // must look at the status as well.
  outcome.verifiedScore = verdict.score;
  outcome.digest = verdict.digest;
  outcome.frames = verdict.frames;
  if (verdict.score != run.claimedScore) {
    outcome.status = RunStatus::Failed;
    outcome.error = "claimed " + std::to_string(run.claimedScore) + ", the replay reached " +
                    std::to_string(verdict.score);
    return outcome;
  }
  if (verdict.botRun) {
    outcome.status = RunStatus::Bot;
    return outcome;
  }
  if (!verdict.humanLimitBreaches.empty()) {
    outcome.status = RunStatus::Suspect;
    for (const std::string& reason : verdict.humanLimitBreaches) {
      outcome.error += (outcome.error.empty() ? "" : "; ") + reason;
    }
    return outcome;
  }
  outcome.status = RunStatus::Verified;
  if (options_.requireProof) {
    // Before the run is marked verified: should this process stop in between,
    // the run is replayed again and raising a best twice changes nothing.
    leaderboard_.UpdateScore(run.userId, verdict.score);
  }
  return outcome;
}

bool RunProofs::VerifyOne() {
  // Copies of the id and outcome are kept outside the callback, because the leaderboard and the
  // log are told only after VerifyNextRun has returned.
  RunOutcome last;
  std::int64_t id = 0;
  bool found = storage_.VerifyNextRun([&](const QueuedRun& run) {
    id = run.id;
    last = Verify(run);
    return last;
  });
  if (found && last.status == RunStatus::Verified && last.verifiedScore) {
    // Committed: pages kept in memory must show the mark.
    leaderboard_.VerifiedUpTo(*last.verifiedScore);
  }
  if (found) {
    log_.Event(last.status == RunStatus::Failed ? "warning" : "info", "run_verified",
               {{"run", id},
                {"status", std::string(RunStatusName(last.status))},
                {"score", last.verifiedScore.value_or(-1)},
                {"frames", last.frames}});
  }
  return found;
}

void RunProofs::WorkerLoop(std::size_t index) {
  auto nextSweep = std::chrono::steady_clock::now();
  std::uint64_t seen = 0;
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        return;
      }
      // Noted before the queue is searched. An upload that comes in after the search but before
      // the wait makes the numbers differ, so the wait ends at once instead of missing it.
      seen = uploads_;
    }
    bool worked = false;
    try {
      // Only the first worker sweeps, so nextSweep needs no lock. The next time is set before the
      // call: a sweep that throws is not tried again until ten minutes later.
      if (index == 0 && std::chrono::steady_clock::now() >= nextSweep) {
        nextSweep = std::chrono::steady_clock::now() + kTicketSweep;
        storage_.DropExpiredTickets(NowMs() - kTicketKeepMs);
      }
      worked = VerifyOne();
    } catch (const std::exception& error) {
      // A storage error must not end the thread. `worked` is still false then, so the worker waits
      // before it tries again.
      log_.Event("error", "run_verification_failure", {{"what", error.what()}});
    }
    // After a run it looks for the next without waiting; stopping_ is read between runs, so the
    // destructor waits for a replay under way.
    if (worked) {
      continue;
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, kIdlePoll, [&] { return stopping_ || uploads_ != seen; });
  }
}

}  // namespace eggfall::backend
