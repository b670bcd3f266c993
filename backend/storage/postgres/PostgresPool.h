#pragma once

#include <pqxx/pqxx>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "PostgresStorage.h"
#include "backend/storage/RedactPassword.h"

namespace eggfall::backend {

// The connection pools behind PostgresStorage and the member templates that
// run work on them. `work` takes a pqxx::connection& and its result is
// returned; any failure leaves as a StorageError, and a connection is put
// back for reuse unless it broke.

// Passes a pqxx or libpq failure on as a StorageError, message unchanged.
// libpq's messages name the host, port and user but not the password; a URI
// it cannot parse can be quoted in part, so callers still never print the
// connection string themselves.
[[noreturn]] inline void Rethrow(const std::exception& error, std::string_view uri) {
  throw StorageError(RedactPassword(std::string("PostgreSQL: ") + error.what(), uri));
}

struct PostgresStorage::Pool {
  explicit Pool(std::string uri) : uri(std::move(uri)) {}
  std::string uri;
  std::mutex mutex;
  std::vector<std::unique_ptr<pqxx::connection>> idle;
};

template <typename Work>
auto PostgresStorage::WithConnection(Pool& pool, Work&& work) {
  std::unique_ptr<pqxx::connection> connection;
  {
    std::lock_guard lock(pool.mutex);
    if (!pool.idle.empty()) {
      connection = std::move(pool.idle.back());
      pool.idle.pop_back();
    }
  }
  try {
    if (!connection || !connection->is_open()) {
      connection = Connect(pool.uri);
    }
    auto result = work(*connection);
    std::lock_guard lock(pool.mutex);
    pool.idle.push_back(std::move(connection));
    return result;
  } catch (const StorageError&) {
    throw;
  } catch (const pqxx::broken_connection& error) {
    Rethrow(error, pool.uri);  // the connection is dropped, the next call opens a new one
  } catch (const std::exception& error) {
    // The statement failed but the connection may be fine; keep it if so.
    if (connection && connection->is_open()) {
      std::lock_guard lock(pool.mutex);
      pool.idle.push_back(std::move(connection));
    }
    Rethrow(error, pool.uri);
  }
}

template <typename Work>
auto PostgresStorage::WithConnection(Work&& work) {
  return WithConnection(*primary_, std::forward<Work>(work));
}

template <typename Work>
auto PostgresStorage::WithReadConnection(Work&& work) {
  if (replicas_.empty()) {
    return WithConnection(*primary_, std::forward<Work>(work));
  }
  Pool& replica =
      *replicas_[nextReplica_.fetch_add(1, std::memory_order_relaxed) % replicas_.size()];
  try {
    return WithConnection(replica, work);
  } catch (const StorageError&) {
    // A replica that is down or failing costs a slower answer, not an error.
    return WithConnection(*primary_, std::forward<Work>(work));
  }
}

}  // namespace eggfall::backend
