/*
 * Brings a SQLite database up to the newest table layout. MigrateSqliteSchema reads how many steps
 * the database has already run, refuses one that is ahead of kMigrations, and runs the remaining
 * steps in order through the writer connection. A change to the tables belongs in a new entry at
 * the end of the array, because a database that has run an entry does not run it again.
 */
#include "backend/SqliteSchema.h"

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
};

}  // namespace

void MigrateSqliteSchema(SqliteStorage::Connection& writer) {
  auto version = writer.Prepare("PRAGMA user_version");
  version.Step();
  std::int64_t applied = version.Integer(0);
  const std::int64_t wanted = static_cast<std::int64_t>(std::size(kMigrations));
  if (applied > wanted) {
    throw StorageError("database schema version " + std::to_string(applied) +
                       " is newer than this server knows (" + std::to_string(wanted) + ")");
  }
  // A new database starts at 0, so with one entry step 0 runs and the version becomes 1; the next
  // start finds nothing to do.
  for (std::int64_t step = applied; step < wanted; ++step) {
    writer.Transaction([&] {
      writer.Execute(kMigrations[step]);
      // Set in the same transaction as the tables, so a failed step leaves neither behind and is
      // tried again next time.
      writer.Execute(("PRAGMA user_version=" + std::to_string(step + 1)).c_str());
      return 0;
    });
  }
}

}  // namespace eggfall::backend
