#include "PostgresSchema.h"

#include <pqxx/pqxx>

#include <iterator>
#include <string>

#include "backend/storage/Storage.h"

namespace eggfall::backend {
namespace {

constexpr std::int64_t kMigrationLock = 0x6567676661;  // one lock id for this schema

const char* const kMigrations[] = {
    R"sql(
CREATE SEQUENCE eggfall_reached_seq;
CREATE TABLE players (
  pid BIGSERIAL PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  score INTEGER NOT NULL DEFAULT 0,
  reached_seq BIGINT NOT NULL,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  updated_at TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE INDEX players_by_rank ON players (score DESC, reached_seq ASC);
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
  is_deletable BOOLEAN NOT NULL
);
CREATE TABLE notification_reports (
  seq BIGSERIAL PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('sent', 'clicked')),
  user_id TEXT NOT NULL,
  notification_id INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  received_at_ms BIGINT NOT NULL
);
)sql",
    R"sql(
CREATE TABLE notification_report_rows (
  seq BIGSERIAL PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('sent', 'clicked')),
  user_id TEXT NOT NULL,
  notification_id INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  first_received_at_ms BIGINT NOT NULL,
  received_at_ms BIGINT NOT NULL,
  count BIGINT NOT NULL,
  UNIQUE (user_id, notification_id, kind)
);
INSERT INTO notification_report_rows
  (kind, user_id, notification_id, time_text, first_received_at_ms, received_at_ms, count)
  SELECT kind, user_id, notification_id,
         (array_agg(time_text ORDER BY received_at_ms DESC, seq DESC))[1],
         min(received_at_ms), max(received_at_ms), count(*)
  FROM notification_reports GROUP BY kind, user_id, notification_id ORDER BY min(seq);
DROP TABLE notification_reports;
ALTER TABLE notification_report_rows RENAME TO notification_reports;
CREATE INDEX notification_reports_by_time ON notification_reports (received_at_ms, seq);
)sql",
    R"sql(
ALTER TABLE players ADD COLUMN verified_score INTEGER NOT NULL DEFAULT -1;
CREATE TABLE proof_secrets (name TEXT PRIMARY KEY, value BYTEA NOT NULL);
CREATE TABLE run_tickets (
  nonce TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  seed BIGINT NOT NULL,
  issued_at_ms BIGINT NOT NULL,
  expires_at_ms BIGINT NOT NULL,
  used_at_ms BIGINT
);
CREATE INDEX run_tickets_by_expiry ON run_tickets (expires_at_ms);
CREATE TABLE runs (
  id BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL,
  nonce TEXT NOT NULL UNIQUE,
  seed BIGINT NOT NULL,
  claimed_score INTEGER NOT NULL,
  record BYTEA NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'verified', 'failed', 'bot')),
  verified_score INTEGER,
  digest TEXT NOT NULL DEFAULT '',
  error TEXT NOT NULL DEFAULT '',
  frames BIGINT NOT NULL DEFAULT 0,
  uploaded_at_ms BIGINT NOT NULL,
  verified_at_ms BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX runs_queued ON runs (id) WHERE status = 'queued';
CREATE INDEX runs_failed ON runs (id) WHERE status = 'failed';
CREATE TABLE unverified_scores (
  user_id TEXT PRIMARY KEY,
  score INTEGER NOT NULL,
  updated_at_ms BIGINT NOT NULL
);
)sql",
    R"sql(
CREATE INDEX runs_by_user ON runs (user_id, id);
)sql",
    // Runs keep their play time (charged to their player) and may be found
    // suspect: played beyond what a person can do.
    R"sql(
ALTER TABLE runs ADD COLUMN played_ms BIGINT NOT NULL DEFAULT 0;
ALTER TABLE runs DROP CONSTRAINT runs_status_check;
ALTER TABLE runs ADD CONSTRAINT runs_status_check
  CHECK (status IN ('queued', 'verified', 'failed', 'bot', 'suspect'));
CREATE INDEX runs_suspect ON runs (id) WHERE status = 'suspect';
)sql",
    // What the servers on this database run with (whether proof is
    // required), so a change of it fits the stored best scores once.
    R"sql(
CREATE TABLE server_settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql",
    // The players' own public keys, registered with their first run ticket.
    R"sql(
CREATE TABLE player_keys (
  user_id TEXT PRIMARY KEY,
  public_key TEXT NOT NULL,
  registered_at_ms BIGINT NOT NULL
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
  signed_at_ms BIGINT NOT NULL,
  moved_at_ms BIGINT NOT NULL
);
)sql",
};

}  // namespace

void MigratePostgresSchema(pqxx::connection& connection) {
  const std::string lockId = std::to_string(kMigrationLock);
  int applied = 0;
  {
    pqxx::nontransaction setup(connection);
    setup.exec("SELECT pg_advisory_lock(" + lockId + ")");
    setup.exec("CREATE TABLE IF NOT EXISTS eggfall_schema (version INTEGER NOT NULL)");
    setup.exec(
        "INSERT INTO eggfall_schema (version) SELECT 0 WHERE NOT EXISTS "
        "(SELECT 1 FROM eggfall_schema)");
    applied = setup.exec("SELECT version FROM eggfall_schema")[0][0].as<int>();
  }
  const int wanted = static_cast<int>(std::size(kMigrations));
  // The advisory lock belongs to the session and ends with the connection,
  // so an early return or a failure releases it too.
  if (applied > wanted) {
    throw StorageError("database schema version " + std::to_string(applied) +
                       " is newer than this server knows (" + std::to_string(wanted) + ")");
  }
  for (int step = applied; step < wanted; ++step) {
    pqxx::work migrate(connection);
    migrate.exec(kMigrations[step]);
    migrate.exec("UPDATE eggfall_schema SET version = " + std::to_string(step + 1));
    migrate.commit();
  }
  pqxx::nontransaction unlock(connection);
  unlock.exec("SELECT pg_advisory_unlock(" + lockId + ")");
}

}  // namespace eggfall::backend
