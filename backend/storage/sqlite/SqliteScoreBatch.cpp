#include "SqliteStorage.h"

#include <sqlite3.h>

#include <mutex>
#include <vector>

#include "SqliteCheckpointer.h"
#include "SqliteConnection.h"
#include "SqliteDiskGuard.h"
#include "SqlitePlayers.h"
#include "SqliteScoreJournal.h"

namespace eggfall::backend {
namespace {

constexpr const char* kRaiseScore =
    "UPDATE players SET score = ?2, reached_seq = ?3, updated_at_ms = ?4 WHERE pid = ?1";
constexpr const char* kAppliedUploads =
    "SELECT value FROM sequences WHERE name = 'uploads_applied'";
constexpr const char* kSetAppliedUploads =
    "UPDATE sequences SET value = ?1 WHERE name = 'uploads_applied'";

}  // namespace

PlayerChange SqliteStorage::UpdateScore(std::string_view id, std::int32_t score) {
  guard_->CheckWritable();
  return batcher_->Submit({id, score});
}

bool SqliteStorage::UpdateScoreLater(std::string_view id, std::int32_t score, ScoreDone done) {
  // Refused at once while the disk is full, not queued behind the others.
  if (guard_->WriteFailure()) {
    done(std::nullopt,
         std::make_exception_ptr(StorageFull("the disk is full: writes wait for space")));
    return true;
  }
  batcher_->SubmitLater({id, score}, std::move(done));
  return true;
}

std::vector<PlayerChange> SqliteStorage::CommitScores(std::span<const ScoreUpload> uploads) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] { return ApplyScores(uploads); });
}

// The journal's commit and flush run on its thread while the same uploads are
// applied here; the database's commit waits for that flush, so no reader ever
// sees a score that is not on the disk yet. The database's commit itself does
// not wait for the disk: if a power cut takes it, the journal gives it back
// when the database opens again (ReplayJournal). The journal takes its
// batches in order, so the next batch's append is started while this one is
// committed, and the database applies them in the same order.
void SqliteStorage::StartScores(std::span<const ScoreUpload> uploads) {
  startedUploads_.push_back(
      journal_->Start(uploads, appliedUploads_, checkpointer_->FlushedMark()));
}

std::vector<PlayerChange> SqliteStorage::ApplyStartedScores(std::span<const ScoreUpload> uploads) {
  std::unique_lock lock(writeMutex_);
  // Every other write keeps waiting for its own flush.
  writer_->Execute("PRAGMA synchronous=NORMAL");
  try {
    guard_->CheckWritable();
    writer_->Execute("BEGIN IMMEDIATE");
    try {
      std::vector<PlayerChange> applied = ApplyScores(uploads);
      auto mark = writer_->Prepare(kSetAppliedUploads);
      mark.Bind(1, startedUploads_.front());
      mark.Step();
      applying_ = std::move(lock);
      return applied;
    } catch (...) {
      sqlite3_exec(writer_->db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (...) {
    sqlite3_exec(writer_->db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteStorage::ScoresFlushed() {
  flushedUploads_ = startedUploads_.front();
  startedUploads_.pop_front();
  try {
    // A failed flush rolls the batch back; its entries, if on the disk
    // anyway, lie at or below the next applied position and are never
    // replayed.
    journal_->Wait();
  } catch (...) {
    std::unique_lock lock(std::move(applying_));
    sqlite3_exec(writer_->db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(writer_->db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteStorage::CommitScores() {
  std::unique_lock lock(std::move(applying_));
  struct FullAgain {
    sqlite3* db;
    ~FullAgain() { sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); }
  } fullAgain{writer_->db_};
  try {
    writer_->Execute("COMMIT");
  } catch (...) {
    sqlite3_exec(writer_->db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  appliedUploads_ = flushedUploads_;
}

void SqliteStorage::DropStartedScores() {
  startedUploads_.pop_front();
  try {
    journal_->Wait();
  } catch (...) {
    // Counts for nothing either way (see ScoresFlushed).
  }
}

std::vector<PlayerChange> SqliteStorage::ApplyScores(std::span<const ScoreUpload> uploads) {
  std::vector<PlayerChange> changes;
  changes.reserve(uploads.size());
  // One after the other inside the transaction, so a player sent twice in
  // one batch sees their own first upload.
  for (const ScoreUpload& upload : uploads) {
    auto find = writer_->Prepare(kFindPlayer);
    find.Bind(1, upload.id);
    auto player = ReadPlayer(find);
    if (!player) {
      changes.push_back({InsertPlayer(*writer_, upload.id, "", "", upload.score), true});
      continue;
    }
    if (upload.score <= player->key.score) {
      changes.push_back({player->key, false});
      continue;
    }
    PlayerKey key{player->key.pid, upload.score, NextSeq(*writer_)};
    auto raise = writer_->Prepare(kRaiseScore);
    raise.Bind(1, std::int64_t{key.pid}).Bind(2, std::int64_t{upload.score});
    raise.Bind(3, key.reachedSeq).Bind(4, NowMs());
    raise.Step();
    changes.push_back({key, true});
  }
  return changes;
}

void SqliteStorage::ReplayJournal() {
  std::int64_t applied = 0;
  {
    auto read = writer_->Prepare(kAppliedUploads);
    if (read.Step()) {
      applied = read.Integer(0);
    }
  }
  std::vector<SqliteScoreJournal::Entry> entries = journal_->After(applied);
  if (!entries.empty()) {
    std::vector<ScoreUpload> uploads;
    uploads.reserve(entries.size());
    for (const SqliteScoreJournal::Entry& entry : entries) {
      uploads.push_back({entry.id, entry.score});
    }
    // A plain durable commit, before anything is served: the rank index is
    // loaded from the database afterwards and sees these scores.
    writer_->Transaction([&] {
      ApplyScores(uploads);
      auto mark = writer_->Prepare(kSetAppliedUploads);
      mark.Bind(1, entries.back().position);
      mark.Step();
      return 0;
    });
    applied = entries.back().position;
  }
  appliedUploads_ = applied;
  // What the database holds up to `applied` may still sit unflushed in the
  // WAL (the last run's commits did not wait for the disk). A full
  // checkpoint flushes the WAL and copies it all into the file, flushed too;
  // only then may the journal forget it. Not possible (a reader of another
  // process in the way): the entries stay until a later flush covers them.
  int log = 0;
  int copied = 0;
  if (sqlite3_wal_checkpoint_v2(writer_->db_, "main", SQLITE_CHECKPOINT_FULL, &log, &copied) ==
          SQLITE_OK &&
      log == copied) {
    journal_->Forget(applied);
  }
}

}  // namespace eggfall::backend
