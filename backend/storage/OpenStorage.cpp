#include "OpenStorage.h"

#include <stdexcept>

#include "backend/storage/postgres/PostgresStorage.h"
#include "backend/storage/sqlite/SqliteStorage.h"

namespace eggfall::backend {

namespace {

bool IsPostgres(const std::string& location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

}  // namespace

std::unique_ptr<Storage> OpenStorage(const std::string& location,
                                     std::vector<std::string> readLocations) {
  for (const std::string& read : readLocations) {
    if (!IsPostgres(read)) {
      throw std::invalid_argument("a read database must be a postgresql:// connection string");
    }
  }
  if (location.starts_with("sqlite:") && location.size() > 7) {
    if (!readLocations.empty()) {
      throw std::invalid_argument("read databases need a PostgreSQL primary database");
    }
    return std::make_unique<SqliteStorage>(location.substr(7));
  }
  if (IsPostgres(location)) {
    return std::make_unique<PostgresStorage>(location, std::move(readLocations));
  }
  throw std::invalid_argument("database must be sqlite:PATH or a postgresql:// connection string");
}

}  // namespace eggfall::backend
