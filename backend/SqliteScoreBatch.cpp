/*
 * Stores uploaded scores, many to a transaction. UpdateScore blocks until its result is known,
 * while UpdateScoreLater has it delivered to a callback; both queue on batcher_, whose writer
 * thread commits a whole batch through CommitScores.
 */
#include "backend/SqliteStorage.h"

#include <mutex>

#include "backend/SqliteConnection.h"
#include "backend/SqlitePlayers.h"

namespace eggfall::backend {
namespace {

constexpr const char* kRaiseScore =
    "UPDATE players SET score = ?2, reached_seq = ?3, updated_at_ms = ?4 WHERE pid = ?1";

}  // namespace

PlayerChange SqliteStorage::UpdateScore(std::string_view id, std::int32_t score) {
  return batcher_->Submit({id, score});
}

// SubmitLater copies the id, so the caller's text may go away once this returns. The callback runs
// on the batcher's answerer thread.
bool SqliteStorage::UpdateScoreLater(std::string_view id, std::int32_t score, ScoreDone done) {
  batcher_->SubmitLater({id, score}, std::move(done));
  return true;
}

std::vector<PlayerChange> SqliteStorage::CommitScores(std::span<const ScoreUpload> uploads) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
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
      // An equal score changes nothing, so the player keeps the earlier reached_seq and with it
      // the better place in a tie.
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
  });
}

}  // namespace eggfall::backend
