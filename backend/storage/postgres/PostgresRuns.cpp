/*
 * Keeps run tickets and uploaded runs in PostgreSQL, and the scores that depend on them. A run's
 * path is ticket, upload, queue, outcome: StoreRun spends the ticket and queues the run in one
 * transaction, and VerifyNextRun later claims a queued row, hands it to a callback and records the
 * result. Those two rely on row locks held until their transaction ends, so concurrent processes
 * cannot spend one ticket or verify one run twice. HoldProofMode instead uses session advisory
 * locks, kept as long as the storage keeps that connection, and moves players' best scores when
 * the proof setting changes.
 */
#include <openssl/rand.h>

#include <pqxx/pqxx>

#include <utility>

#include "PostgresPool.h"
#include "PostgresStatements.h"
#include "PostgresStorage.h"

namespace eggfall::backend {
namespace {

// StoredRunOf reads these columns by position, so a change of order here must be made there too.
// The record itself is left out and only its length selected, which keeps listings small.
#define EGGFALL_RUN_COLUMNS                                                                 \
  "SELECT id, user_id, nonce, seed, claimed_score, status, verified_score, digest, error, " \
  "frames, octet_length(record), uploaded_at_ms, verified_at_ms FROM runs "

// Some clauses carry rules of their own. FOR UPDATE in ticket_take makes a second upload with the
// same nonce wait for the first. The LIMIT in runs_load_all stops the count early: with a limit of
// 100 and 5000 queued runs it answers 100. In runs_prune the coalesce to 0 matters for a player
// with no verified run: comparing id with NULL would match no row and nothing would be deleted,
// while 0 is below every id the sequence gives out.
const std::pair<const char*, const char*> kRunStatements[] = {
    {"proof_secret_add",
     "INSERT INTO proof_secrets (name, value) VALUES ('seed', $1) ON CONFLICT (name) DO NOTHING"},
    {"proof_secret", "SELECT value FROM proof_secrets WHERE name = 'seed'"},
    {"ticket_add",
     "INSERT INTO run_tickets (nonce, user_id, seed, issued_at_ms, expires_at_ms) "
     "VALUES ($1, $2, $3, $4, $5)"},
    {"ticket_take",
     "SELECT user_id, seed, expires_at_ms, used_at_ms IS NOT NULL, issued_at_ms FROM run_tickets "
     "WHERE nonce = $1 FOR UPDATE"},
    {"ticket_use", "UPDATE run_tickets SET used_at_ms = $2 WHERE nonce = $1"},
    {"tickets_drop", "DELETE FROM run_tickets WHERE expires_at_ms < $1"},
    {"run_add",
     "INSERT INTO runs (user_id, nonce, seed, claimed_score, record, status, uploaded_at_ms, "
     "played_ms) VALUES ($1, $2, $3, $4, $5, 'queued', $6, $7) RETURNING id"},
    {"runs_load_player",
     "SELECT count(*) FILTER (WHERE status = 'queued'), "
     "coalesce(sum(played_ms) FILTER (WHERE uploaded_at_ms > $2), 0)::BIGINT "
     "FROM runs WHERE user_id = $1"},
    {"runs_load_all",
     "SELECT count(*) FROM (SELECT 1 FROM runs WHERE status = 'queued' LIMIT $1) AS queued"},
    // Each worker of each process takes a different run; a worker that dies
    // lets go of its run with its connection. The run is the one of the
    // player charged least: the play of their runs uploaded before it within
    // the hour (what replaying them costs), then the oldest, so a player's
    // first run goes before another's tenth.
    {"run_claim",
     "SELECT id, user_id, seed, claimed_score, record FROM runs r WHERE status = 'queued' "
     "ORDER BY (SELECT coalesce(sum(p.played_ms), 0) FROM runs p WHERE p.user_id = r.user_id "
     "AND p.id < r.id AND p.uploaded_at_ms > $1), id LIMIT 1 FOR UPDATE SKIP LOCKED"},
    {"run_finish",
     "UPDATE runs SET status = $2, verified_score = $3, digest = $4, error = $5, frames = $6, "
     "verified_at_ms = $7 WHERE id = $1"},
    {"verified_best",
     "UPDATE players SET verified_score = GREATEST(verified_score, $2) WHERE id = $1"},
    {"runs_prune",
     "DELETE FROM runs WHERE user_id = $1 AND status <> 'queued' AND id NOT IN ("
     "SELECT id FROM runs WHERE user_id = $1 AND status <> 'queued' ORDER BY id DESC LIMIT $2) "
     "AND id <> coalesce((SELECT id FROM runs WHERE user_id = $1 AND status = 'verified' "
     "ORDER BY verified_score DESC, id LIMIT 1), 0)"},
    {"runs_recent", EGGFALL_RUN_COLUMNS "ORDER BY id DESC LIMIT $1"},
    {"runs_of_status", EGGFALL_RUN_COLUMNS "WHERE status = $2 ORDER BY id DESC LIMIT $1"},
    {"unverified_keep",
     "INSERT INTO unverified_scores (user_id, score, updated_at_ms) VALUES ($1, $2, $3) "
     "ON CONFLICT (user_id) DO UPDATE SET "
     "score = GREATEST(unverified_scores.score, excluded.score), "
     "updated_at_ms = excluded.updated_at_ms RETURNING score"},
    {"unverified", "SELECT score FROM unverified_scores WHERE user_id = $1"},
    {"proof_mode_aside",
     "INSERT INTO unverified_scores (user_id, score, updated_at_ms) "
     "SELECT id, score, $1 FROM players WHERE score > GREATEST(verified_score, 0) "
     "ON CONFLICT (user_id) DO UPDATE SET "
     "score = GREATEST(unverified_scores.score, excluded.score)"},
    {"proof_mode_proven",
     "UPDATE players SET score = GREATEST(verified_score, 0) "
     "WHERE score > GREATEST(verified_score, 0)"},
    {"proof_mode_back",
     "UPDATE players SET score = u.score FROM unverified_scores u "
     "WHERE u.user_id = players.id AND u.score > players.score"},
    {"proof_mode_read", "SELECT value FROM server_settings WHERE name = 'require_proof'"},
    {"proof_mode_keep",
     "INSERT INTO server_settings (name, value) VALUES ('require_proof', $1) "
     "ON CONFLICT (name) DO UPDATE SET value = excluded.value"},
};

// Every server process holds the lock of its proof setting, shared, for its
// life; one with the other setting cannot take that one alone and so does not
// start. Taken under the schema's lock, so two starting at once are decided
// one after the other.
constexpr std::int64_t kProofModeLock[2] = {0x6567676670, 0x6567676671};  // off, on
// Must stay equal to kMigrationLock in PostgresSchema.cpp, or a server could settle its proof
// setting while another is still migrating.
constexpr std::int64_t kProofModeStartLock = 0x6567676661;                // the schema's

#undef EGGFALL_RUN_COLUMNS

// Wall clock time rather than a steady clock, since the values are stored and compared across
// processes and restarts.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

StoredRun StoredRunOf(const pqxx::row& row) {
  StoredRun run;
  run.id = row[0].as<std::int64_t>();
  run.userId = row[1].as<std::string>();
  run.nonce = row[2].as<std::string>();
  // Seeds use all 32 unsigned bits, and 4294967295 does not fit a PostgreSQL INTEGER, so the
  // column is BIGINT and the value is narrowed back here.
  run.seed = static_cast<std::uint32_t>(row[3].as<std::int64_t>());
  run.claimedScore = row[4].as<std::int32_t>();
  // A status name this build does not know is shown as Failed, so one odd row does not break the
  // whole listing.
  run.status = RunStatusFromName(row[5].as<std::string>()).value_or(RunStatus::Failed);
  // NULL until a run is finished with a score; the other result columns are NOT NULL with
  // defaults, so they need no such check.
  if (!row[6].is_null()) {
    run.verifiedScore = row[6].as<std::int32_t>();
  }
  run.digest = row[7].as<std::string>();
  run.error = row[8].as<std::string>();
  run.frames = row[9].as<std::int64_t>();
  run.recordBytes = row[10].as<std::int64_t>();
  run.uploadedAtMs = row[11].as<std::int64_t>();
  run.verifiedAtMs = row[12].as<std::int64_t>();
  return run;
}

}  // namespace

// Prepared statements belong to one session, so each new connection needs this call, and the
// tables must already exist because PostgreSQL checks them when preparing.
void PreparePostgresRunStatements(pqxx::connection& connection) {
  for (const auto& [name, sql] : kRunStatements) {
    connection.prepare(name, sql);
  }
}

std::string PostgresStorage::ProofSecret() {
  return WithConnection([&](pqxx::connection& connection) {
    // Without a surrounding transaction each statement commits by itself, so the second read sees
    // a secret that another process has just stored.
    pqxx::nontransaction tx(connection);
    pqxx::result found = tx.exec_prepared("proof_secret");
    if (found.empty()) {
      // Processes starting together may both get here: the first insert wins
      // and everyone reads what it stored.
      std::string secret(32, '\0');
      // Only a return of 1 means the buffer was filled; anything else throws before the insert,
      // because a stored secret is never replaced.
      if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()),
                     static_cast<int>(secret.size())) != 1) {
        throw StorageError("no random bytes for the proof secret");
      }
      tx.exec_prepared("proof_secret_add", pqxx::binarystring(secret));
      found = tx.exec_prepared("proof_secret");
    }
    return pqxx::binarystring(found[0][0]).str();
  });
}

// A repeated nonce breaks the primary key and fails the insert instead of replacing a ticket.
// used_at_ms is left NULL, which is what marks the ticket unused.
void PostgresStorage::AddRunTicket(const RunTicketRow& ticket) {
  WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    tx.exec_prepared("ticket_add", ticket.nonce, ticket.userId, std::int64_t{ticket.seed},
                     ticket.issuedAtMs, ticket.expiresAtMs);
    return 0;
  });
}

RunUploadResult PostgresStorage::StoreRun(const NewRun& run, std::int64_t nowMs) {
  return WithConnection([&](pqxx::connection& connection) -> RunUploadResult {
    pqxx::work tx(connection);
    // The row stays locked until this transaction ends, so a competing upload reads the used flag
    // only after this one has committed or rolled back.
    pqxx::result ticket = tx.exec_prepared("ticket_take", run.nonce);
    std::optional<TicketAtUpload> found;
    if (!ticket.empty()) {
      // The values are not in column order: issued_at_ms is column 4 but goes in before
      // expires_at_ms, column 2.
      found = TicketAtUpload{ticket[0][0].as<std::string>(),
                             static_cast<std::uint32_t>(ticket[0][1].as<std::int64_t>()),
                             ticket[0][4].as<std::int64_t>(), ticket[0][2].as<std::int64_t>(),
                             ticket[0][3].as<bool>()};
    }
    // Passed as a callable, so the counting queries run only if JudgeUpload asks for them, and
    // then inside this transaction.
    auto load = [&] {
      QueueLoad queue;
      pqxx::result mine = tx.exec_prepared("runs_load_player", run.userId, nowMs - kPlayWindowMs);
      queue.playerQueued = mine[0][0].as<std::int64_t>();
      queue.playerPlayedMs = mine[0][1].as<std::int64_t>();
      queue.allQueued = tx.exec_prepared("runs_load_all", run.queueLimit)[0][0].as<std::int64_t>();
      return queue;
    };
    const RunUploadVerdict verdict = JudgeUpload(run, found, load, nowMs);
    if (verdict != RunUploadVerdict::Queued) {
      // Leaving without a commit rolls back, which frees the ticket's lock and leaves the ticket
      // as it was.
      return {verdict};
    }
    // Commits together with the insert below: a ticket is never spent without its run being
    // queued, nor a run queued on an unspent ticket.
    tx.exec_prepared("ticket_use", run.nonce, nowMs);
    pqxx::result added =
        tx.exec_prepared("run_add", run.userId, run.nonce, std::int64_t{run.seed}, run.claimedScore,
                         pqxx::binarystring(run.record), run.uploadedAtMs, run.playedMs);
    tx.commit();
    return {RunUploadVerdict::Queued, added[0][0].as<std::int64_t>()};
  });
}

// Returns false when there is nothing to claim, which also happens when other workers hold every
// queued run.
bool PostgresStorage::VerifyNextRun(const std::function<RunOutcome(const QueuedRun&)>& verify) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::work tx(connection);
    // For example, one player has queued runs 1, 2 and 3 of ten minutes each and another has run
    // 4, all within the window. Their charges are 0, 10, 20 and 0 minutes, so the order is 1, 4,
    // 2, 3.
    pqxx::result claimed = tx.exec_prepared("run_claim", NowMs() - kPlayWindowMs);
    if (claimed.empty()) {
      return false;
    }
    QueuedRun run;
    run.id = claimed[0][0].as<std::int64_t>();
    run.userId = claimed[0][1].as<std::string>();
    run.seed = static_cast<std::uint32_t>(claimed[0][2].as<std::int64_t>());
    run.claimedScore = claimed[0][3].as<std::int32_t>();
    run.record = pqxx::binarystring(claimed[0][4]).str();
    // Runs with the transaction open and the row locked, so other workers skip this run. If it
    // throws, the rollback leaves the run queued.
    RunOutcome outcome = verify(run);
    std::optional<std::int32_t> score = outcome.verifiedScore;
    tx.exec_prepared("run_finish", run.id, std::string(RunStatusName(outcome.status)), score,
                     outcome.digest, outcome.error, outcome.frames, outcome.finishedAtMs);
    // The statement takes the greater value, so a weaker run never lowers a player's best. The
    // column starts at -1, so even a verified 0 is recorded.
    if (outcome.status == RunStatus::Verified && score) {
      tx.exec_prepared("verified_best", run.userId, *score);
    }
    // Comes after run_finish so that this run counts among the finished ones. The newest
    // kRunsKeptPerPlayer stay, plus the best verified run if it is older; queued runs are not
    // touched.
    tx.exec_prepared("runs_prune", run.userId, kRunsKeptPerPlayer);
    tx.commit();
    return true;
  });
}

// Newest first by id; without a status, runs of every status are returned.
std::vector<StoredRun> PostgresStorage::Runs(std::optional<RunStatus> only, std::size_t limit) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    std::vector<StoredRun> runs;
    const auto count = static_cast<std::int64_t>(limit);
    const pqxx::result rows =
        only ? tx.exec_prepared("runs_of_status", count, std::string(RunStatusName(*only)))
             : tx.exec_prepared("runs_recent", count);
    for (const pqxx::row& row : rows) {
      runs.push_back(StoredRunOf(row));
    }
    return runs;
  });
}

// Deletes used and unused tickets alike. Their runs remain, as no foreign key ties them, and the
// unique nonce in runs still refuses a second run.
std::int64_t PostgresStorage::DropExpiredTickets(std::int64_t beforeMs) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    return static_cast<std::int64_t>(tx.exec_prepared("tickets_drop", beforeMs).affected_rows());
  });
}

// Returns the best after the write, not the score passed in: with 500 stored, a 300 gives back
// 500.
std::int32_t PostgresStorage::KeepUnverifiedScore(std::string_view id, std::int32_t score) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    return tx.exec_prepared("unverified_keep", std::string(id), score, NowMs())[0][0]
        .as<std::int32_t>();
  });
}

// A player with no kept score reads as 0.
std::int32_t PostgresStorage::UnverifiedScore(std::string_view id) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    pqxx::result found = tx.exec_prepared("unverified", std::string(id));
    return found.empty() ? 0 : found[0][0].as<std::int32_t>();
  });
}

// Call only once the schema is migrated, since Connect prepares statements on its tables. The
// start lock is held from the check until the scores are fitted, so servers starting together go
// through one at a time.
void PostgresStorage::HoldProofMode(bool requireProof) {
  const std::string mine = std::to_string(kProofModeLock[requireProof ? 1 : 0]);
  const std::string other = std::to_string(kProofModeLock[requireProof ? 0 : 1]);
  const std::string start = std::to_string(kProofModeStartLock);
  try {
    // A connection of its own, because session advisory locks last exactly as long as the session
    // that took them.
    auto holder = Connect(primary_->uri);
    {
      pqxx::nontransaction lock(*holder);
      lock.exec("SELECT pg_advisory_lock(" + start + ")");
      lock.exec("SELECT pg_advisory_lock_shared(" + mine + ")");
      // Succeeds only if no other session holds that lock, even shared. The try form answers at
      // once instead of waiting for the other servers to stop.
      const bool alone = lock.exec("SELECT pg_try_advisory_lock(" + other + ")")[0][0].as<bool>();
      if (!alone) {
        // The connection goes with the error, and its locks with it.
        throw StorageError(std::string("another server on this database runs ") +
                           (requireProof ? "without" : "with") +
                           " --require-proof; every server on one database must agree on it");
      }
      // The exclusive lock was only a test. If kept, a server with the other setting would block
      // on its shared lock while holding the start lock, instead of failing with the error above.
      lock.exec("SELECT pg_advisory_unlock(" + other + ")");
    }
    {
      pqxx::work fit(*holder);
      pqxx::result stored = fit.exec_prepared("proof_mode_read");
      const std::string wanted = requireProof ? "on" : "off";
      // Skipped when the stored setting already matches, so an ordinary restart leaves scores
      // alone.
      if (stored.empty() || stored[0][0].as<std::string>() != wanted) {
        if (requireProof) {
          // Must run before proof_mode_proven, which overwrites the scores saved here. A player
          // with score 900 and verified 400 gets 900 set aside and drops to 400; turning proof off
          // later restores 900.
          fit.exec_prepared("proof_mode_aside", NowMs());
          fit.exec_prepared("proof_mode_proven");
        } else {
          fit.exec_prepared("proof_mode_back");
        }
        // Stored in the same transaction as the score changes, so a failure midway leaves both
        // undone and the next start tries again.
        fit.exec_prepared("proof_mode_keep", wanted);
      }
      fit.commit();
    }
    pqxx::nontransaction release(*holder);
    release.exec("SELECT pg_advisory_unlock(" + start + ")");
    // Moving the pointer leaves the connection itself in place, so the shared lock stays held. On
    // any earlier failure holder is destroyed and its locks end.
    proofMode_ = std::move(holder);
  } catch (const StorageError&) {
    throw;
  } catch (const std::exception& error) {
    Rethrow(error, primary_->uri);
  }
}

}  // namespace eggfall::backend
