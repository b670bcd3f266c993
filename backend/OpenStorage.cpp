/*
 * Picks the storage engine from the location's prefix: a SQLite path is passed on without its
 * prefix, a PostgreSQL URI is passed whole, and anything else throws.
 */
#include "backend/OpenStorage.h"

#include <stdexcept>

#include "backend/PostgresStorage.h"
#include "backend/SqliteStorage.h"

namespace eggfall::backend {

std::unique_ptr<Storage> OpenStorage(const std::string& location) {
  // The prefix is seven characters, so a bare "sqlite:" is refused.
  if (location.starts_with("sqlite:") && location.size() > 7) {
    return std::make_unique<SqliteStorage>(location.substr(7));
  }
  if (location.starts_with("postgresql://") || location.starts_with("postgres://")) {
    return std::make_unique<PostgresStorage>(location);
  }
  throw std::invalid_argument("database must be sqlite:PATH or a postgresql:// connection string");
}

}  // namespace eggfall::backend
