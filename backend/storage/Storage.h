#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Runs.h"
#include "server/protocol/TimeUnit.h"

namespace eggfall::backend {

// A storage failure (database unreachable, disk full, corrupt file). The
// request that met it fails; nothing half-done is kept.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The disk holding the database is full: writes are refused at once until
// space returns (reads go on). Worth a retry later, unlike other failures.
class StorageFull : public StorageError {
 public:
  using StorageError::StorageError;
};

// The database cannot be read or opened (an I/O error, no permission, not a
// database).
class StorageUnreadable : public StorageError {
 public:
  using StorageError::StorageError;
};

// A note the storage makes about itself for the server's log: level
// ("info", "warning", "error"), event name, detail.
using StorageNote = std::function<void(const char*, const char*, const std::string&)>;

// Where a player stands: the best score and when it was reached. `reachedSeq`
// grows with every accepted score in the whole database, so among equal scores
// the smaller one reached it first. `pid` is the storage's compact player key.
struct PlayerKey {
  std::uint32_t pid = 0;
  std::int32_t score = 0;
  std::int64_t reachedSeq = 0;
};

struct Player {
  PlayerKey key;
  std::string id;
  std::string firstName;
  std::string lastName;
  // The best score of the player's verified, non-bot runs; -1 when none.
  std::int32_t verifiedScore = -1;
};

// The result of a write that may have moved a player on the leaderboard.
struct PlayerChange {
  PlayerKey key;         // the player's entry after the write
  bool changed = false;  // the player is new or their best score rose
};

// One score a player sent, as a storage engine commits it.
struct ScoreUpload {
  std::string_view id;
  std::int32_t score = 0;
};

struct Notification {
  std::int32_t id = 0;
  std::string titleEn;
  std::string descEn;
  std::string titleTr;
  std::string descTr;
  TimeUnit unit = TimeUnit::HOURS;
  std::int32_t delay = 0;
  std::string smallIcon;
  std::string largeIcon;
  bool deletable = true;
};

enum class ReportKind { Sent, Clicked };
std::string_view ReportKindName(ReportKind kind);
// The kind named `name` ("sent" or "clicked"); nullopt for any other text.
std::optional<ReportKind> ReportKindFromName(std::string_view name);

// What is known of one user's reports of one kind for one notification. The
// storage keeps one row for them however often the report is sent, so a
// device (or anybody) replaying a report adds to a count and cannot fill the
// disk.
struct Report {
  std::int64_t seq = 0;  // assigned by the storage
  ReportKind kind = ReportKind::Sent;
  std::string userId;
  std::int32_t notificationId = 0;
  std::string timeText;                // as the device sent it, the latest time
  std::int64_t receivedAtMs = 0;       // the server's clock, ms since 1970 UTC, the latest time
  std::int64_t firstReceivedAtMs = 0;  // the first time (set by the storage)
  std::int64_t count = 1;              // how many times (set by the storage)
};

// The game's data behind one interface. The database is the source of truth;
// everything in memory is derived from it. Every method is safe to call from
// many threads at once and throws StorageError when the database fails.
// A social sign-in taking the player's key from the guest id to the social id.
struct PlayerKeyMove {
  std::string guestId;
  std::string socialId;
  std::string publicKeyHex;  // the guest id's key, which the social id gets
  // The social id's key the move was signed by, or none when it had none.
  std::optional<std::string> socialKeyHex;
  std::string statementDigest;  // SHA-256 of what the keys signed: taken once
  std::int64_t signedAtMs = 0;
  std::int64_t nowMs = 0;
};

enum class PlayerKeyMoveOutcome {
  Moved,
  Replayed,       // this statement was taken before
  GuestChanged,   // the guest id no longer holds the key
  SocialChanged,  // the social id's key is not the one that signed
};

class Storage {
 public:
  virtual ~Storage() = default;

  // Creates the player with score 0, or renames an existing one (the score is
  // kept). The change is `changed` when the player is new.
  virtual PlayerChange Login(std::string_view id, std::string_view firstName,
                             std::string_view lastName) = 0;

  // Keeps the better of the stored and the given score; a player never seen
  // before is created without names. `changed` when the best score rose (or
  // the player is new); then `reachedSeq` is fresh.
  virtual PlayerChange UpdateScore(std::string_view id, std::int32_t score) = 0;

  // UpdateScore without a waiting thread: `done` is called once the upload
  // is committed (with its change) or has failed (with the error), from the
  // storage's writer thread. False, and `done` never called, when this
  // storage cannot take uploads so.
  using ScoreDone = std::function<void(std::optional<PlayerChange>, std::exception_ptr)>;
  virtual bool UpdateScoreLater(std::string_view /*id*/, std::int32_t /*score*/,
                                ScoreDone /*done*/) {
    return false;
  }

  virtual std::optional<Player> FindPlayer(std::string_view id) = 0;

  // The players with these keys, in any order; unknown keys are left out.
  virtual std::vector<Player> PlayersByPid(std::span<const std::uint32_t> pids) = 0;

  // Every player's key, in no particular order.
  virtual void ForEachRanked(const std::function<void(const PlayerKey&)>& visit) = 0;

  // Adds a notification; false (and nothing changed) when its id is taken.
  virtual bool AddNotification(const Notification& notification) = 0;
  virtual std::vector<Notification> Notifications() = 0;
  virtual bool RemoveNotification(std::int32_t id) = 0;

  // Records one report: a new row, or the existing row of the same user,
  // notification and kind counted up, with this report's times as the latest.
  virtual void AddReport(const Report& report) = 0;
  // The `limit` rows reported most recently, least recent first; all kinds
  // when `kind` is empty.
  virtual std::vector<Report> Reports(std::optional<ReportKind> kind, std::size_t limit) = 0;

  // The server's own secret for binding a ticket's seed to its nonce:
  // made from random bytes on first use and kept in the database, so every
  // server process on it hands out seeds the same way. Never the shared key.
  virtual std::string ProofSecret() = 0;
  virtual void AddRunTicket(const RunTicketRow& ticket) = 0;
  // Takes the run's ticket (marks it used) and queues the run, in one
  // transaction; refuses with the ticket's problem and changes nothing.
  virtual RunUploadResult StoreRun(const NewRun& run, std::int64_t nowMs) = 0;
  // Claims the oldest queued run that no other worker holds, hands it to
  // `verify` while holding it, and stores the outcome: the run's status and,
  // for a verified run, the player's verified best. A worker that dies while
  // holding a run leaves it queued. False when no run was waiting. Of a
  // player's finished runs, the newest kRunsKeptPerPlayer and the best
  // verified one are kept; older ones go, so uploads cannot fill the disk.
  virtual bool VerifyNextRun(const std::function<RunOutcome(const QueuedRun&)>& verify) = 0;
  // The `limit` most recent runs, newest first; those of one status only
  // when asked.
  virtual std::vector<StoredRun> Runs(std::optional<RunStatus> only, std::size_t limit) = 0;
  // Deletes tickets that expired before `beforeMs`; returns how many.
  virtual std::int64_t DropExpiredTickets(std::int64_t beforeMs) = 0;
  // Keeps the better of the stored and the given unproven score of a player
  // (the scores of plain uploads while only proven scores reach the board);
  // returns it.
  virtual std::int32_t KeepUnverifiedScore(std::string_view id, std::int32_t score) = 0;
  // The player's best unproven score; 0 when none.
  virtual std::int32_t UnverifiedScore(std::string_view id) = 0;
  // Before the board loads: agrees on whether proof is required with every
  // other server process on this database, for as long as this storage
  // lives, and fits the stored best scores to it. Throws StorageError when a
  // process with the other setting runs. Required, a player's best on the
  // board is their verified best, and a better unproven one is kept aside;
  // not required, the better of the two is the board's again. Nothing is
  // lost either way.
  virtual void HoldProofMode(bool requireProof) = 0;

  // The players' own keys (trust on first use): the public key registered
  // for `id` (64 hex), if any.
  virtual std::optional<std::string> PlayerPublicKey(std::string_view id) = 0;
  // Registers `publicKeyHex` for `id` unless a key is registered already;
  // returns the key registered afterwards (this one, or the earlier one).
  virtual std::string RegisterPlayerKey(std::string_view id, std::string_view publicKeyHex,
                                        std::int64_t nowMs) = 0;
  // Forgets the key of `id` (a lost device): the next ticket for it
  // registers anew. False when none was registered.
  virtual bool ResetPlayerKey(std::string_view id) = 0;
  // Whether a key move with this statement (its SHA-256) was made already.
  virtual bool PlayerKeyMoveMade(std::string_view statementDigest) = 0;
  // In one transaction: forgets the guest id's key, registers it for the
  // social id and remembers the move, when the keys are still the ones the
  // move was checked against; otherwise changes nothing.
  virtual PlayerKeyMoveOutcome MovePlayerKey(const PlayerKeyMove& move) = 0;

  // Asks to hear about leaderboard changes made by other server processes on
  // the same database. `changed` may be called from another thread, late,
  // repeatedly and out of order for one player; `lost` is called when changes
  // may have been missed (the caller should reload). Engines without other
  // writers do nothing.
  virtual void WatchOtherWriters(std::function<void(const PlayerKey&)> changed,
                                 std::function<void()> lost) {
    (void)changed;
    (void)lost;
  }

  // Whether every change to the players passes through this process and what
  // it reads is always the latest (one server per database, no replicas):
  // then what was read once stays true until this process changes it.
  virtual bool SeesEveryChange() const { return false; }

  // Why writes are failing right now (a full disk), or nothing while they
  // work as far as the storage knows.
  virtual std::optional<std::string> WriteFailure() const { return std::nullopt; }
  // Where the storage's notes about itself go (the server's log); none
  // until set.
  virtual void SetNotes(StorageNote /*note*/) {}
};

}  // namespace eggfall::backend
