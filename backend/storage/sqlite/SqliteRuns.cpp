/*
 * Carries a run from its ticket to its verdict, and fits the players' scores to whether proof is
 * required. AddRunTicket stores a ticket, StoreRun spends it on a queued run, and VerifyNextRun
 * picks one queued run, has the caller judge it and writes the outcome. Writes hold writeMutex_
 * and use the one writer connection, while listings and the choice of the next run go through
 * Read. Scores without proof are kept apart in unverified_scores, from which HoldProofMode can
 * bring them back.
 */
#include <openssl/rand.h>

#include <mutex>

#include "SqliteConnection.h"
#include "SqlitePlayers.h"
#include "SqliteStorage.h"

namespace eggfall::backend {
namespace {

// ReadStoredRun reads these columns by position, so a change of order here needs the same change
// there. Only the record's length is selected, which keeps the blobs out of listings. It is a
// macro so that the literals join at compile time.
#define EGGFALL_RUN_COLUMNS                                                                 \
  "SELECT id, user_id, nonce, seed, claimed_score, status, verified_score, digest, error, " \
  "frames, length(record), uploaded_at_ms, verified_at_ms FROM runs "
constexpr const char* kRecentRuns = EGGFALL_RUN_COLUMNS "ORDER BY id DESC LIMIT ?1";
constexpr const char* kRecentRunsOfStatus =
    EGGFALL_RUN_COLUMNS "WHERE status = ?2 ORDER BY id DESC LIMIT ?1";
#undef EGGFALL_RUN_COLUMNS
// The queued run of the player charged least: the play of their runs
// uploaded before it within the hour (what replaying them costs), then the
// oldest. A player's first run goes before another's tenth.
constexpr const char* kFairestQueuedRun =
    "SELECT id, user_id, seed, claimed_score, record FROM runs r WHERE status = 'queued' "
    "ORDER BY (SELECT coalesce(sum(p.played_ms), 0) FROM runs p WHERE p.user_id = r.user_id "
    "AND p.id < r.id AND p.uploaded_at_ms > ?1), id LIMIT 1";

// A status name that RunStatusFromName does not know is shown as Failed. A NULL verified_score
// leaves the field empty, which keeps a run without a result apart from one that scored 0.
StoredRun ReadStoredRun(SqliteStorage::Connection::Statement& row) {
  StoredRun run;
  run.id = row.Integer(0);
  run.userId = row.Text(1);
  run.nonce = row.Text(2);
  run.seed = static_cast<std::uint32_t>(row.Integer(3));
  run.claimedScore = static_cast<std::int32_t>(row.Integer(4));
  run.status = RunStatusFromName(row.Text(5)).value_or(RunStatus::Failed);
  if (!row.IsNull(6)) {
    run.verifiedScore = static_cast<std::int32_t>(row.Integer(6));
  }
  run.digest = row.Text(7);
  run.error = row.Text(8);
  run.frames = row.Integer(9);
  run.recordBytes = row.Integer(10);
  run.uploadedAtMs = row.Integer(11);
  run.verifiedAtMs = row.Integer(12);
  return run;
}

}  // namespace

std::string SqliteStorage::ProofSecret() {
  std::lock_guard lock(writeMutex_);
  {
    // Read outside a write transaction: a start on a full disk still has it.
    auto find = writer_->Prepare("SELECT value FROM proof_secrets WHERE name = 'seed'");
    if (find.Step()) {
      return find.Blob(0);
    }
  }
  // Looks again inside the transaction, because another connection to the file may have stored a
  // secret since the first look. A secret already there is returned and never replaced.
  return writer_->Transaction([&] {
    auto find = writer_->Prepare("SELECT value FROM proof_secrets WHERE name = 'seed'");
    if (find.Step()) {
      return find.Blob(0);
    }
    std::string secret(32, '\0');
    // RAND_bytes returns 1 on success only. Throwing here, before the insert, keeps the
    // zero-filled buffer from being stored as the secret.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()),
                   static_cast<int>(secret.size())) != 1) {
      throw StorageError("no random bytes for the proof secret");
    }
    auto insert = writer_->Prepare("INSERT INTO proof_secrets (name, value) VALUES ('seed', ?1)");
    insert.BindBlob(1, secret);
    insert.Step();
    return secret;
  });
}

// used_at_ms is left out and so stays NULL, which is how StoreRun recognises a ticket not yet
// spent.
void SqliteStorage::AddRunTicket(const RunTicketRow& ticket) {
  std::lock_guard lock(writeMutex_);
  writer_->Transaction([&] {
    auto insert = writer_->Prepare(
        "INSERT INTO run_tickets (nonce, user_id, seed, issued_at_ms, expires_at_ms) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, ticket.nonce).Bind(2, ticket.userId).Bind(3, std::int64_t{ticket.seed});
    insert.Bind(4, ticket.issuedAtMs).Bind(5, ticket.expiresAtMs);
    insert.Step();
    return 0;
  });
}

RunUploadResult SqliteStorage::StoreRun(const NewRun& run, std::int64_t nowMs) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&]() -> RunUploadResult {
    auto ticket = writer_->Prepare(
        "SELECT user_id, seed, expires_at_ms, used_at_ms, issued_at_ms FROM run_tickets "
        "WHERE nonce = ?1");
    ticket.Bind(1, run.nonce);
    std::optional<TicketAtUpload> found;
    if (ticket.Step()) {
      // The fields are not in column order: the issue time, column 4, goes before the expiry,
      // column 2. A nonce without a row leaves found empty for JudgeUpload to decide on.
      found = TicketAtUpload{ticket.Text(0), static_cast<std::uint32_t>(ticket.Integer(1)),
                             ticket.Integer(4), ticket.Integer(2), !ticket.IsNull(3)};
    }
    // Passed to JudgeUpload as a function, so the counting queries run only if it asks for the
    // load. They run inside this transaction, so no other writer can add a run between the count
    // and the insert.
    auto load = [&] {
      QueueLoad queue;
      auto mine = writer_->Prepare(
          "SELECT count(*) FILTER (WHERE status = 'queued'), "
          "coalesce(sum(played_ms) FILTER (WHERE uploaded_at_ms > ?2), 0) "
          "FROM runs WHERE user_id = ?1");
      mine.Bind(1, run.userId).Bind(2, nowMs - kPlayWindowMs);
      mine.Step();
      queue.playerQueued = mine.Integer(0);
      queue.playerPlayedMs = mine.Integer(1);
      // The inner LIMIT ends the count at the queue limit, however long the queue is: with a limit
      // of 100 and 5000 runs queued, the answer is 100.
      auto all = writer_->Prepare(
          "SELECT count(*) FROM (SELECT 1 FROM runs WHERE status = 'queued' LIMIT ?1)");
      all.Bind(1, run.queueLimit);
      all.Step();
      queue.allQueued = all.Integer(0);
      return queue;
    };
    const RunUploadVerdict verdict = JudgeUpload(run, found, load, nowMs);
    // Nothing has been written yet, so a refused upload does not use up its ticket.
    if (verdict != RunUploadVerdict::Queued) {
      return {verdict};
    }
    // Spending the ticket and queueing the run share the transaction, so a failed insert does not
    // cost the player the ticket.
    auto use = writer_->Prepare("UPDATE run_tickets SET used_at_ms = ?2 WHERE nonce = ?1");
    use.Bind(1, run.nonce).Bind(2, nowMs);
    use.Step();
    auto insert = writer_->Prepare(
        "INSERT INTO runs (user_id, nonce, seed, claimed_score, record, status, uploaded_at_ms, "
        "played_ms) VALUES (?1, ?2, ?3, ?4, ?5, 'queued', ?6, ?7) RETURNING id");
    insert.Bind(1, run.userId).Bind(2, run.nonce).Bind(3, std::int64_t{run.seed});
    insert.Bind(4, std::int64_t{run.claimedScore}).BindBlob(5, run.record);
    insert.Bind(6, run.uploadedAtMs).Bind(7, run.playedMs);
    insert.Step();
    return {RunUploadVerdict::Queued, insert.Integer(0)};
  });
}

// One process per file and one verifying thread (the caller's promise), so a
// run read here is nobody else's; the outcome is written only if it is still
// queued.
bool SqliteStorage::VerifyNextRun(const std::function<RunOutcome(const QueuedRun&)>& verify) {
  // Suppose one player queues runs 1, 2 and 3 of 60000 ms each and another then queues run 4, all
  // within the window. Their charges are 0, 60000, 120000 and 0, so they are taken in the order 1,
  // 4, 2, 3.
  std::optional<QueuedRun> next = Read([&](Connection& connection) -> std::optional<QueuedRun> {
    auto oldest = connection.Prepare(kFairestQueuedRun);
    oldest.Bind(1, NowMs() - kPlayWindowMs);
    if (!oldest.Step()) {
      return std::nullopt;
    }
    QueuedRun run;
    run.id = oldest.Integer(0);
    run.userId = oldest.Text(1);
    run.seed = static_cast<std::uint32_t>(oldest.Integer(2));
    run.claimedScore = static_cast<std::int32_t>(oldest.Integer(3));
    run.record = oldest.Blob(4);
    return run;
  });
  if (!next) {
    return false;
  }
  // Called without writeMutex_ and outside a transaction, so uploads and other writes go on while
  // a run is replayed. If it throws, the run is still queued.
  RunOutcome outcome = verify(*next);
  std::lock_guard lock(writeMutex_);
  writer_->Transaction([&] {
    auto finish = writer_->Prepare(
        "UPDATE runs SET status = ?2, verified_score = ?3, digest = ?4, error = ?5, frames = ?6, "
        "verified_at_ms = ?7 WHERE id = ?1 AND status = 'queued'");
    finish.Bind(1, next->id).Bind(2, RunStatusName(outcome.status));
    // A parameter left unbound is NULL in SQLite, so a run without a verified score stores NULL
    // and not 0.
    if (outcome.verifiedScore) {
      finish.Bind(3, std::int64_t{*outcome.verifiedScore});
    }
    finish.Bind(4, outcome.digest).Bind(5, outcome.error).Bind(6, outcome.frames);
    finish.Bind(7, outcome.finishedAtMs);
    finish.Step();
    // A score from a run with another status, such as bot or suspect, stays on the run and does
    // not reach the player. The column starts at -1, so even a verified 0 raises it.
    if (outcome.status == RunStatus::Verified && outcome.verifiedScore) {
      auto best = writer_->Prepare(
          "UPDATE players SET verified_score = max(verified_score, ?2) WHERE id = ?1");
      best.Bind(1, next->userId).Bind(2, std::int64_t{*outcome.verifiedScore});
      best.Step();
    }
    // Keeps the player's newest finished runs up to the limit, and also their best verified run,
    // however old; of equal scores the earliest counts as best. Queued runs are not touched.
    // Without coalesce, a player with no verified run would compare id with NULL, which is never
    // true, and nothing would be deleted.
    auto prune = writer_->Prepare(
        "DELETE FROM runs WHERE user_id = ?1 AND status <> 'queued' AND id NOT IN ("
        "SELECT id FROM runs WHERE user_id = ?1 AND status <> 'queued' ORDER BY id DESC LIMIT ?2) "
        "AND id <> coalesce((SELECT id FROM runs WHERE user_id = ?1 AND status = 'verified' "
        "ORDER BY verified_score DESC, id LIMIT 1), 0)");
    prune.Bind(1, next->userId).Bind(2, kRunsKeptPerPlayer);
    prune.Step();
    return 0;
  });
  return true;
}

std::vector<StoredRun> SqliteStorage::Runs(std::optional<RunStatus> only, std::size_t limit) {
  return Read([&](Connection& connection) {
    auto list = connection.Prepare(only ? kRecentRunsOfStatus : kRecentRuns);
    // The limit is ?1 in both queries, so only the status, ?2, depends on the choice.
    list.Bind(1, static_cast<std::int64_t>(limit));
    if (only) {
      list.Bind(2, RunStatusName(*only));
    }
    std::vector<StoredRun> runs;
    while (list.Step()) {
      runs.push_back(ReadStoredRun(list));
    }
    return runs;
  });
}

// Returns how many tickets were deleted. One that expires exactly at beforeMs stays.
std::int64_t SqliteStorage::DropExpiredTickets(std::int64_t beforeMs) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto drop = writer_->Prepare("DELETE FROM run_tickets WHERE expires_at_ms < ?1");
    drop.Bind(1, beforeMs);
    drop.Step();
    return static_cast<std::int64_t>(sqlite3_changes(writer_->db_));
  });
}

// Returns the score now stored, which may be above the one passed in: offering 300 when 500 is
// kept returns 500. The update time moves on in either case.
std::int32_t SqliteStorage::KeepUnverifiedScore(std::string_view id, std::int32_t score) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto keep = writer_->Prepare(
        "INSERT INTO unverified_scores (user_id, score, updated_at_ms) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (user_id) DO UPDATE SET score = max(score, excluded.score), "
        "updated_at_ms = excluded.updated_at_ms RETURNING score");
    keep.Bind(1, id).Bind(2, std::int64_t{score}).Bind(3, NowMs());
    keep.Step();
    return static_cast<std::int32_t>(keep.Integer(0));
  });
}

std::int32_t SqliteStorage::UnverifiedScore(std::string_view id) {
  return Read([&](Connection& connection) {
    auto find = connection.Prepare("SELECT score FROM unverified_scores WHERE user_id = ?1");
    find.Bind(1, id);
    // A player without a row gets 0, the same as one whose kept score is 0.
    return find.Step() ? static_cast<std::int32_t>(find.Integer(0)) : 0;
  });
}

// One server per file (the file lock), so there is no other process to
// agree with: the scores are fitted to this server's setting.
void SqliteStorage::HoldProofMode(bool requireProof) {
  // Read first: a start with the setting unchanged writes nothing (a full
  // disk still serves from its reserve).
  const std::string wanted = requireProof ? "on" : "off";
  // A database that has no setting stored yet counts as changed, so its first start fits the
  // scores and records the mode.
  const bool same = Read([&](Connection& connection) {
    auto stored =
        connection.Prepare("SELECT value FROM server_settings WHERE name = 'require_proof'");
    return stored.Step() && stored.Text(0) == wanted;
  });
  if (same) {
    return;
  }
  std::lock_guard lock(writeMutex_);
  writer_->Transaction([&] {
    if (requireProof) {
      // Has to run before the update below, which overwrites the scores copied here. A player with
      // score 900 and verified score 400 keeps 900 aside and goes down to 400; one never verified,
      // at -1, goes down to 0.
      auto aside = writer_->Prepare(
          "INSERT INTO unverified_scores (user_id, score, updated_at_ms) "
          "SELECT id, score, ?1 FROM players WHERE score > max(verified_score, 0) "
          "ON CONFLICT (user_id) DO UPDATE SET score = max(score, excluded.score)");
      aside.Bind(1, NowMs());
      aside.Step();
      auto proven = writer_->Prepare(
          "UPDATE players SET score = max(verified_score, 0) WHERE score > max(verified_score, 0)");
      proven.Step();
    } else {
      // Raises a score only where the one set aside is higher, so 400 goes back to 900 but a score
      // since grown to 1000 stays. The rows set aside are not deleted.
      auto back = writer_->Prepare(
          "UPDATE players SET score = u.score FROM unverified_scores u "
          "WHERE u.user_id = players.id AND u.score > players.score");
      back.Step();
    }
    // Stored in the same transaction as the scores, so if fitting them fails the old setting
    // remains and the next start tries again.
    auto keep = writer_->Prepare(
        "INSERT INTO server_settings (name, value) VALUES ('require_proof', ?1) "
        "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    keep.Bind(1, std::string_view(wanted));
    keep.Step();
    return 0;
  });
}

}  // namespace eggfall::backend
