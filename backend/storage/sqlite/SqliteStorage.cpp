#include "SqliteStorage.h"

#include <sqlite3.h>

#include <mutex>
#include <string>

#include "SqliteCheckpointer.h"
#include "SqliteConnection.h"
#include "SqliteDiskGuard.h"
#include "SqlitePlayers.h"
#include "SqliteSchema.h"
#include "SqliteScoreJournal.h"
#include "SqliteWriteGroup.h"

namespace eggfall::backend {
namespace {

constexpr const char* kRename =
    "UPDATE players SET first_name = ?2, last_name = ?3, updated_at_ms = ?4 WHERE pid = ?1";

}  // namespace

SqliteStorage::SqliteStorage(const std::string& path, std::uint64_t diskReserveBytes)
    : path_(path), guard_(std::make_unique<SqliteDiskGuard>(path, diskReserveBytes)) {
  // Debian's SQLite has no lookaside allocator, so every small allocation
  // goes to malloc; with memory statistics on, each one also takes a mutex
  // shared by every connection in the process, which readers on many threads
  // queue on. The statistics are not used. This only takes effect before
  // SQLite's first use in the process (later it is refused, harmlessly).
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  guard_->CheckRoomToOpen();
  writer_ = std::make_unique<Connection>(path_);
  // Uploads change rows all over the board, and a page the writer does not
  // keep itself it looks up in the WAL's index and reads again (from the WAL,
  // by a system call, when it changed lately). 64 MB keeps most of a
  // million-player board's pages with the writer.
  writer_->Execute("PRAGMA cache_size=-65536");
  MigrateSqliteSchema(*writer_);
  journal_ = SqliteScoreJournal::Open(path_);
  if (journal_) {
    ReplayJournal();
  }
  // Before each checkpoint the checkpointer flushes the WAL; what the
  // database had applied when that flush started is then on the disk.
  checkpointer_ =
      std::make_unique<SqliteCheckpointer>(path_, writeMutex_, SqliteCheckpointer::Thresholds{},
                                           [this] { return appliedUploads_.load(); });
  checkpointer_->Watch(writer_->db_);
  writer_->onFull = [this] { guard_->Full(); };
  writer_->beforeWrite = [this] { guard_->CheckWritable(); };
  if (journal_) {
    journal_->GuardWrites(writer_->onFull, writer_->beforeWrite);
  }
  writeGroup_ = std::make_unique<SqliteWriteGroup>(
      [this](std::span<const SqliteWriteGroup::Work* const> works) {
        std::lock_guard lock(writeMutex_);
        writer_->Transaction([&] {
          for (const SqliteWriteGroup::Work* work : works) {
            (*work)();
          }
          return 0;
        });
      });
  guard_->Start({[this] { return EmptyWal(); },
                 [this](std::uint64_t bytes) { checkpointer_->SetWalBound(bytes); },
                 [this](const char* level, const char* event, const std::string& detail) {
                   Note(level, event, detail);
                 }});
  if (journal_) {
    batcher_ = std::make_unique<ScoreBatcher>(ScoreBatcher::Stages{
        [this](std::span<const ScoreUpload> uploads) { StartScores(uploads); },
        [this](std::span<const ScoreUpload> uploads) { return ApplyStartedScores(uploads); },
        [this] { ScoresFlushed(); }, [this] { CommitScores(); }, [this] { DropStartedScores(); }});
  } else {
    batcher_ = std::make_unique<ScoreBatcher>(
        [this](std::span<const ScoreUpload> uploads) { return CommitScores(uploads); });
  }
}

SqliteStorage::~SqliteStorage() {
  // Queued uploads are committed before the connections close.
  batcher_.reset();
  writeGroup_.reset();
  guard_.reset();
  sqlite3_wal_hook(writer_->db_, nullptr, nullptr);
  checkpointer_.reset();
  journal_.reset();
}

std::optional<std::string> SqliteStorage::WriteFailure() const {
  return guard_->WriteFailure();
}

void SqliteStorage::SetNotes(StorageNote note) {
  std::lock_guard lock(noteMutex_);
  note_ = std::move(note);
}

void SqliteStorage::Note(const char* level, const char* event, const std::string& detail) {
  std::lock_guard lock(noteMutex_);
  if (note_) {
    note_(level, event, detail);
  }
}

bool SqliteStorage::EmptyWal() {
  std::lock_guard write(writeMutex_);
  int log = 0;
  int copied = 0;
  return sqlite3_wal_checkpoint_v2(writer_->db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log,
                                   &copied) == SQLITE_OK;
}

std::unique_ptr<SqliteStorage::Connection> SqliteStorage::Acquire() {
  {
    std::lock_guard lock(poolMutex_);
    if (!pool_.empty()) {
      auto connection = std::move(pool_.back());
      pool_.pop_back();
      return connection;
    }
  }
  return std::make_unique<Connection>(path_);
}

void SqliteStorage::Release(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(poolMutex_);
  pool_.push_back(std::move(connection));
}

PlayerChange SqliteStorage::Login(std::string_view id, std::string_view firstName,
                                  std::string_view lastName) {
  PlayerChange change;
  writeGroup_->Run([&] {
    auto find = writer_->Prepare(kFindPlayer);
    find.Bind(1, id);
    if (auto player = ReadPlayer(find)) {
      auto rename = writer_->Prepare(kRename);
      rename.Bind(1, std::int64_t{player->key.pid}).Bind(2, firstName).Bind(3, lastName);
      rename.Bind(4, NowMs());
      rename.Step();
      change = PlayerChange{player->key, false};
      return;
    }
    change = PlayerChange{InsertPlayer(*writer_, id, firstName, lastName, 0), true};
  });
  return change;
}

}  // namespace eggfall::backend
