#include "SqliteSchema.h"

#include <iterator>
#include <string>

namespace eggfall::backend {
namespace {

// Schema steps; the database's user_version counts how many have run.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE players (
  pid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  score INTEGER NOT NULL DEFAULT 0,
  reached_seq INTEGER NOT NULL,
  created_at_ms INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL
);
CREATE INDEX players_by_rank ON players (score DESC, reached_seq ASC);
CREATE TABLE sequences (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO sequences (name, value) VALUES ('reached_seq', 0);
CREATE TABLE notifications (
  id INTEGER PRIMARY KEY,
  title_en TEXT NOT NULL,
  desc_en TEXT NOT NULL,
  title_tr TEXT NOT NULL,
  desc_tr TEXT NOT NULL,
  time_format INTEGER NOT NULL,
  delay INTEGER NOT NULL,
  s_icon TEXT NOT NULL,
  l_icon TEXT NOT NULL,
  is_deletable INTEGER NOT NULL
);
CREATE TABLE notification_reports (
  seq INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('sent', 'clicked')),
  user_id TEXT NOT NULL,
  notification_id INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  received_at_ms INTEGER NOT NULL
);
)sql",
    R"sql(
CREATE TABLE notification_report_rows (
  seq INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('sent', 'clicked')),
  user_id TEXT NOT NULL,
  notification_id INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  first_received_at_ms INTEGER NOT NULL,
  received_at_ms INTEGER NOT NULL,
  count INTEGER NOT NULL,
  UNIQUE (user_id, notification_id, kind)
);
INSERT INTO notification_report_rows
  (seq, kind, user_id, notification_id, time_text, first_received_at_ms, received_at_ms, count)
  SELECT min(seq), kind, user_id, notification_id,
         (SELECT r.time_text FROM notification_reports r
           WHERE r.kind = g.kind AND r.user_id = g.user_id
             AND r.notification_id = g.notification_id
           ORDER BY r.received_at_ms DESC, r.seq DESC LIMIT 1),
         min(received_at_ms), max(received_at_ms), count(*)
  FROM notification_reports g GROUP BY kind, user_id, notification_id;
DROP TABLE notification_reports;
ALTER TABLE notification_report_rows RENAME TO notification_reports;
CREATE INDEX notification_reports_by_time ON notification_reports (received_at_ms, seq);
)sql",
    R"sql(
ALTER TABLE players ADD COLUMN verified_score INTEGER NOT NULL DEFAULT -1;
CREATE TABLE proof_secrets (name TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE run_tickets (
  nonce TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  seed INTEGER NOT NULL,
  issued_at_ms INTEGER NOT NULL,
  expires_at_ms INTEGER NOT NULL,
  used_at_ms INTEGER
);
CREATE INDEX run_tickets_by_expiry ON run_tickets (expires_at_ms);
CREATE TABLE runs (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL,
  nonce TEXT NOT NULL UNIQUE,
  seed INTEGER NOT NULL,
  claimed_score INTEGER NOT NULL,
  record BLOB NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'verified', 'failed', 'bot')),
  verified_score INTEGER,
  digest TEXT NOT NULL DEFAULT '',
  error TEXT NOT NULL DEFAULT '',
  frames INTEGER NOT NULL DEFAULT 0,
  uploaded_at_ms INTEGER NOT NULL,
  verified_at_ms INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX runs_queued ON runs (id) WHERE status = 'queued';
CREATE INDEX runs_failed ON runs (id) WHERE status = 'failed';
CREATE TABLE unverified_scores (
  user_id TEXT PRIMARY KEY,
  score INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL
);
)sql",
    R"sql(
CREATE INDEX runs_by_user ON runs (user_id, id);
)sql",
    // The board's order lives in the server's rank index, which sorts the
    // players itself when it loads; no query walks this index, and keeping
    // it cost every raised score two more pages written and flushed (the old
    // entry's and the new one's) besides the player's own.
    R"sql(
DROP INDEX IF EXISTS players_by_rank;
)sql",
    // The last score journal position the database has applied (see
    // SqliteScoreJournal).
    R"sql(
INSERT OR IGNORE INTO sequences (name, value) VALUES ('uploads_applied', 0);
)sql",
    // Runs keep their play time (charged to their player) and may be found
    // suspect: played beyond what a person can do.
    R"sql(
CREATE TABLE runs_next (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL,
  nonce TEXT NOT NULL UNIQUE,
  seed INTEGER NOT NULL,
  claimed_score INTEGER NOT NULL,
  record BLOB NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'verified', 'failed', 'bot', 'suspect')),
  verified_score INTEGER,
  digest TEXT NOT NULL DEFAULT '',
  error TEXT NOT NULL DEFAULT '',
  frames INTEGER NOT NULL DEFAULT 0,
  uploaded_at_ms INTEGER NOT NULL,
  verified_at_ms INTEGER NOT NULL DEFAULT 0,
  played_ms INTEGER NOT NULL DEFAULT 0
);
INSERT INTO runs_next (id, user_id, nonce, seed, claimed_score, record, status, verified_score,
                       digest, error, frames, uploaded_at_ms, verified_at_ms)
  SELECT id, user_id, nonce, seed, claimed_score, record, status, verified_score, digest, error,
         frames, uploaded_at_ms, verified_at_ms FROM runs;
DROP TABLE runs;
ALTER TABLE runs_next RENAME TO runs;
CREATE INDEX runs_queued ON runs (id) WHERE status = 'queued';
CREATE INDEX runs_failed ON runs (id) WHERE status = 'failed';
CREATE INDEX runs_suspect ON runs (id) WHERE status = 'suspect';
CREATE INDEX runs_by_user ON runs (user_id, id);
)sql",
    // What the server was started with last (whether proof is required), so
    // a change of it fits the stored best scores once.
    R"sql(
CREATE TABLE server_settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql",
    // The players' own public keys, registered with their first run ticket.
    R"sql(
CREATE TABLE player_keys (
  user_id TEXT PRIMARY KEY,
  public_key TEXT NOT NULL,
  registered_at_ms INTEGER NOT NULL
);
)sql",
    // Every move of a key from a guest id to a social id: the operator's
    // record, and what keeps a signed move from being sent twice.
    R"sql(
CREATE TABLE player_key_moves (
  statement_sha256 TEXT PRIMARY KEY,
  guest_id TEXT NOT NULL,
  social_id TEXT NOT NULL,
  public_key TEXT NOT NULL,
  signed_at_ms INTEGER NOT NULL,
  moved_at_ms INTEGER NOT NULL
);
)sql",
};

}  // namespace

void MigrateSqliteSchema(SqliteStorage::Connection& writer) {
  std::int64_t applied = 0;
  {
    // Finalised before the steps run: a step that drops a table fails while
    // any statement is still open.
    auto version = writer.Prepare("PRAGMA user_version");
    version.Step();
    applied = version.Integer(0);
  }
  const std::int64_t wanted = static_cast<std::int64_t>(std::size(kMigrations));
  if (applied > wanted) {
    throw StorageError("database schema version " + std::to_string(applied) +
                       " is newer than this server knows (" + std::to_string(wanted) + ")");
  }
  for (std::int64_t step = applied; step < wanted; ++step) {
    writer.Transaction([&] {
      writer.Execute(kMigrations[step]);
      writer.Execute(("PRAGMA user_version=" + std::to_string(step + 1)).c_str());
      return 0;
    });
  }
}

}  // namespace eggfall::backend
