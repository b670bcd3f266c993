#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/storage/ScoreBatcher.h"
#include "backend/storage/Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eggfall::backend {

class SqliteCheckpointer;
class SqliteDiskGuard;
class SqliteWriteGroup;
class SqliteScoreJournal;

// The embedded engine: one SQLite file in WAL mode, so readers never wait for
// the writer. Writes go through one connection under a mutex (SQLite has one
// writer anyway, and queuing here avoids busy retries); reads take a
// connection from a pool. Every statement is prepared once per connection and
// bound, never built from values. Commits are synchronous=FULL: a score the
// server has acknowledged survives a killed process and a power cut. Score
// uploads are group-committed (ScoreBatcher): concurrent uploads share one
// transaction, and each is answered after that commit; their flush is the
// score journal's (SqliteScoreJournal), the database's commit of the batch
// does not wait for one. Checkpoints run on their own thread
// (SqliteCheckpointer).
//
// One server process per file: the rank index of another process on the same
// file would not hear about this one's writes.
class SqliteStorage : public Storage {
 public:
  // Opens or creates the database at `path` and brings its schema up to date.
  // `diskReserveBytes`: the room kept beside it for getting out of a full
  // disk (SqliteDiskGuard); none for a process that does not serve it.
  explicit SqliteStorage(const std::string& path, std::uint64_t diskReserveBytes = 0);
  ~SqliteStorage() override;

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
  // One server per file (an exclusive lock for the run).
  bool SeesEveryChange() const override { return true; }
  std::optional<std::string> WriteFailure() const override;
  void SetNotes(StorageNote note) override;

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

  class Connection;

 private:
  std::unique_ptr<Connection> Acquire();
  void Release(std::unique_ptr<Connection> connection);

  // Runs `work` on a read connection from the pool.
  template <typename Work>
  auto Read(Work&& work);

  // Stores a batch of uploads in one write transaction, for a storage
  // without the journal (another process, a running server, holds it).
  std::vector<PlayerChange> CommitScores(std::span<const ScoreUpload> uploads);
  // The same with the journal, in the batcher's stages: the journal's append
  // of a batch starts (StartScores) before the batch is applied to the
  // database (ApplyStartedScores, a transaction left open) and committed
  // (CommitScores) once the append is flushed (ScoresFlushed); the next
  // batch's append runs while one commits.
  void StartScores(std::span<const ScoreUpload> uploads);
  std::vector<PlayerChange> ApplyStartedScores(std::span<const ScoreUpload> uploads);
  void ScoresFlushed();
  void CommitScores();
  void DropStartedScores();
  // Applies uploads inside the caller's write transaction.
  std::vector<PlayerChange> ApplyScores(std::span<const ScoreUpload> uploads);
  // Applies what the journal holds past the database's applied position.
  void ReplayJournal();
  // Copies the WAL into the database and truncates it, the writer held.
  bool EmptyWal();
  void Note(const char* level, const char* event, const std::string& detail);

  std::string path_;
  std::unique_ptr<SqliteDiskGuard> guard_;
  std::mutex noteMutex_;
  StorageNote note_;
  std::mutex writeMutex_;
  std::unique_ptr<Connection> writer_;
  std::unique_ptr<SqliteCheckpointer> checkpointer_;
  // Null when another process (a running server) holds the journal.
  std::unique_ptr<SqliteScoreJournal> journal_;
  // The journal position the database has applied up to; written by the
  // writer, read by the checkpointer.
  std::atomic<std::int64_t> appliedUploads_{0};
  // The last journal position of each started batch, oldest first; the
  // write lock held from a batch's apply to its commit.
  std::deque<std::int64_t> startedUploads_;
  std::int64_t flushedUploads_ = 0;
  std::unique_lock<std::mutex> applying_;
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Connection>> pool_;
  std::unique_ptr<ScoreBatcher> batcher_;
  // Logins and reports, group-committed.
  std::unique_ptr<SqliteWriteGroup> writeGroup_;
};

}  // namespace eggfall::backend
