/*
 * Picks the storage engine from the prefix of the location string. The same prefix tests steer
 * opening, the engine's traits and the serving lock, so the three agree on which locations are
 * SQLite. OpenStorage refuses a location of neither form, while the other two treat whatever lacks
 * the SQLite prefix as PostgreSQL.
 */
#include "OpenStorage.h"

#include <stdexcept>

#include "backend/storage/postgres/PostgresStorage.h"
#include "backend/storage/sqlite/SqliteFileLock.h"
#include "backend/storage/sqlite/SqliteStorage.h"

namespace eggfall::backend {

namespace {

constexpr std::string_view kSqlitePrefix = "sqlite:";

bool IsSqlite(const std::string& location) {
  return location.starts_with(kSqlitePrefix);
}

std::string SqlitePath(const std::string& location) {
  // Needs IsSqlite to hold first; sqlite:/data/e.db gives /data/e.db.
  return location.substr(kSqlitePrefix.size());
}

bool IsPostgres(const std::string& location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

}  // namespace

std::unique_ptr<Storage> OpenStorage(const std::string& location,
                                     std::vector<std::string> readLocations,
                                     std::uint64_t diskReserveBytes) {
  for (const std::string& read : readLocations) {
    if (!IsPostgres(read)) {
      throw std::invalid_argument("a read database must be a postgresql:// connection string");
    }
  }
  // A bare sqlite: with no path fails the size test, is no PostgreSQL URI either, and ends at the
  // last throw.
  if (IsSqlite(location) && location.size() > kSqlitePrefix.size()) {
    if (!readLocations.empty()) {
      throw std::invalid_argument("read databases need a PostgreSQL primary database");
    }
    return std::make_unique<SqliteStorage>(SqlitePath(location), diskReserveBytes);
  }
  if (IsPostgres(location)) {
    return std::make_unique<PostgresStorage>(location, std::move(readLocations));
  }
  throw std::invalid_argument("database must be sqlite:PATH or a postgresql:// connection string");
}

StoreTraits StoreTraitsOf(const std::string& location) {
  if (IsSqlite(location)) {
    // One process per file (SqliteStorage), and in it one thread that
    // verifies: a queued run is that thread's alone because no other takes
    // runs (SqliteStorage::VerifyNextRun).
    return {.engine = "SQLite", .quickReads = true, .maxVerifyThreads = 1};
  }
  // The other traits keep their defaults: no quick reads and no bound on verifying threads.
  return {.engine = "PostgreSQL"};
}

std::unique_ptr<StoreLock> LockForServing(const std::string& location) {
  if (IsSqlite(location)) {
    return SqliteFileLock::Take(SqlitePath(location));
  }
  return std::make_unique<StoreLock>();
}

}  // namespace eggfall::backend
