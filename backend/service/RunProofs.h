#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Leaderboard.h"
#include "RunChecker.h"
#include "backend/http/AccessLog.h"
#include "backend/http/RateLimiter.h"
#include "backend/storage/Storage.h"

namespace eggfall::backend {

struct ProofOptions {
  // How long a ticket may wait for its run's upload.
  std::chrono::seconds ticketLifetime{2 * 3600};
  // Threads replaying uploaded runs. On SQLite it must be 1 (one process per
  // file, one worker); several processes on PostgreSQL each run this many and
  // share the queue.
  std::size_t verifyThreads = 2;
  // Only verified, non-bot runs raise a best score on the board; plain score
  // uploads are kept aside as unverified.
  bool requireProof = false;
  // Tests drive verification themselves (VerifyOne) instead of the threads.
  bool startWorkers = true;
  // Tickets one player may take, a second and at once, besides the limit per
  // address: more than a person starts runs, so many addresses cannot fill
  // the ticket table for one player.
  double ticketsPerPlayerPerSecond = 0.2;
  double ticketBurstPerPlayer = 10;
  // Runs everybody may have waiting for verification; past it 503.
  std::int64_t maxQueuedRuns = kQueuedRunsInAll;
};

// Run tickets, run uploads and their verification: a ticket's seed is bound
// to its nonce and user by the server's own secret; an upload takes its
// ticket once and is queued in the database; a bounded pool of threads
// replays the queue with the game's simulation and stores what it found. The
// game never waits for a verification: uploads are answered once queued.
class RunProofs {
 public:
  RunProofs(Storage& storage, Leaderboard& leaderboard, std::shared_ptr<RunChecker> checker,
            ProofOptions options, AccessLog& log);
  ~RunProofs();

  struct Ticket {
    std::string nonce;
    std::uint32_t seed = 0;
    std::int64_t expiresIn = 0;
  };
  // A fresh ticket, or nullopt when the player has taken more than
  // ProofOptions allows one player.
  std::optional<Ticket> IssueTicket(const std::string& userId);
  static constexpr int kTicketRetrySeconds = 5;

  struct UploadAnswer {
    // 202 queued; 400, 404, 409, 410 refused, 429 or 503 the queue full for
    // now (the ticket left unused)
    int status = 202;
    std::string error;
    std::int64_t runId = 0;
    int retryAfterSeconds = 0;  // for 429 and 503
  };
  UploadAnswer Upload(const std::string& userId, const std::string& nonce, std::string body);

  // A plain score upload: with proof required it is kept aside as
  // unverified and the answer is the better of that and the board's best,
  // as the game expects; otherwise it goes to the board as it always did.
  std::int32_t UpdateScore(const std::string& id, std::int32_t score);
  // The login answer's score: the better of the board's best and, with proof
  // required, the unverified best, so a player's own high score does not
  // drop because the board counts proven scores only.
  std::int32_t LoginScore(const std::string& id, std::int32_t boardScore);

  bool requireProof() const { return options_.requireProof; }

  // Replays one queued run on the calling thread; false when none waited.
  bool VerifyOne();

  // The seed of a nonce for a user under `secret`: the first four bytes, big
  // endian, of HMAC-SHA256(secret, nonce ":" userId).
  static std::uint32_t SeedOf(std::string_view secret, std::string_view nonce,
                              std::string_view userId);

 private:
  RunOutcome Verify(const QueuedRun& run);
  void WorkerLoop(std::size_t index);

  Storage& storage_;
  Leaderboard& leaderboard_;
  std::shared_ptr<RunChecker> checker_;
  ProofOptions options_;
  AccessLog& log_;
  std::string secret_;
  RateLimiter ticketsPerPlayer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t uploads_ = 0;  // counts uploads, so an idle worker knows to look
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace eggfall::backend
