#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pqxx/connection>
#include <pqxx/notification>

#include "backend/storage/ScoreBatcher.h"
#include "backend/storage/Storage.h"

namespace eggfall::backend {

// The engine for a studio that runs many server processes on one PostgreSQL.
// A score or player change sends a notification on the channel
// "eggfall_scores" ("pid,score,reached_seq" entries separated by ';') in the
// same transaction, which every process's rank index listens to.
//
// Score uploads are group-committed (ScoreBatcher): the uploads that arrive
// while a commit runs are stored together in the next transaction, with one
// notification for the whole batch, and each is answered only after that
// commit. Logins and the other writes are one statement each (their own
// transaction), so they hold no locks across round trips.
//
// Reads of names (the page's rows and the own line) can go to read replicas;
// a row the replica does not have yet, or a replica that fails, is read from
// the primary instead. Ranks and scores never come from a replica: they come
// from the rank index, fed by the primary's notifications. Everything else
// reads and writes the primary.
//
// Statements are prepared on each pooled connection; values are always bound
// parameters. The schema is created and migrated under an advisory lock, so
// processes starting together do not race.
class PostgresStorage : public Storage {
 public:
  // `uri` is the primary's libpq connection URI
  // ("postgresql://user@host:port/db?..."), `readUris` the replicas, used in
  // turn (none: every read goes to the primary).
  explicit PostgresStorage(std::string uri, std::vector<std::string> readUris = {});
  ~PostgresStorage() override;

  PlayerChange Login(std::string_view id, std::string_view firstName,
                     std::string_view lastName) override;
  PlayerChange UpdateScore(std::string_view id, std::int32_t score) override;
  bool UpdateScoreLater(std::string_view id, std::int32_t score, ScoreDone done) override;
  std::optional<Player> FindPlayer(std::string_view id) override;
  std::vector<Player> PlayersByPid(std::span<const std::uint32_t> pids) override;
  void ForEachRanked(const std::function<void(const PlayerKey&)>& visit) override;
  bool AddNotification(const Notification& notification) override;
  std::vector<Notification> Notifications() override;
  bool RemoveNotification(std::int32_t id) override;
  void AddReport(const Report& report) override;
  std::vector<Report> Reports(std::optional<ReportKind> kind, std::size_t limit) override;

  std::string ProofSecret() override;
  void AddRunTicket(const RunTicketRow& ticket) override;
  RunUploadResult StoreRun(const NewRun& run, std::int64_t nowMs) override;
  bool VerifyNextRun(const std::function<RunOutcome(const QueuedRun&)>& verify) override;
  std::vector<StoredRun> Runs(std::optional<RunStatus> only, std::size_t limit) override;
  std::int64_t DropExpiredTickets(std::int64_t beforeMs) override;
  std::int32_t KeepUnverifiedScore(std::string_view id, std::int32_t score) override;
  std::int32_t UnverifiedScore(std::string_view id) override;
  void HoldProofMode(bool requireProof) override;
  std::optional<std::string> PlayerPublicKey(std::string_view id) override;
  std::string RegisterPlayerKey(std::string_view id, std::string_view publicKeyHex,
                                std::int64_t nowMs) override;
  bool ResetPlayerKey(std::string_view id) override;
  bool PlayerKeyMoveMade(std::string_view statementDigest) override;
  PlayerKeyMoveOutcome MovePlayerKey(const PlayerKeyMove& move) override;
  void WatchOtherWriters(std::function<void(const PlayerKey&)> changed,
                         std::function<void()> lost) override;

 private:
  struct Pool;
  static std::unique_ptr<pqxx::connection> Connect(const std::string& uri);
  template <typename Work>
  auto WithConnection(Pool& pool, Work&& work);
  // On the primary.
  template <typename Work>
  auto WithConnection(Work&& work);
  // On the next replica, falling back to the primary when it fails.
  template <typename Work>
  auto WithReadConnection(Work&& work);
  // Stores a batch of uploads in one transaction.
  std::vector<PlayerChange> CommitScores(std::span<const ScoreUpload> uploads);
  void ListenLoop();
  // Opens the listening connection and issues LISTEN.
  void Subscribe();

  std::unique_ptr<Pool> primary_;
  std::vector<std::unique_ptr<Pool>> replicas_;
  std::atomic<std::size_t> nextReplica_{0};

  std::function<void(const PlayerKey&)> changed_;
  std::function<void()> lost_;
  std::unique_ptr<pqxx::connection> listener_;
  std::unique_ptr<pqxx::notification_receiver> receiver_;
  std::atomic<bool> stopping_{false};
  std::thread listenThread_;
  std::unique_ptr<ScoreBatcher> batcher_;
  // Holds this process's proof setting (a shared advisory lock) while it
  // lives, so a process with the other one does not start.
  std::unique_ptr<pqxx::connection> proofMode_;
};

}  // namespace eggfall::backend
