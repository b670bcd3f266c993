/*
 * Runs one-off SQL for the tests and keeps a second database's players table following the first
 * through a publication, a replication slot and a subscription that share one name. Each statement
 * opens its own connection, so no session state carries over to the next. The constructor migrates
 * both databases before it links them, and the destructor pauses the subscription before removing
 * it and its slot.
 */
#include "LogicalReplica.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <pqxx/pqxx>

#include "backend/storage/postgres/PostgresStorage.h"

namespace eggfall::backend::testing {

void ExecuteSql(const std::string& uri, const std::string& sql) {
  pqxx::connection connection(uri);
  pqxx::nontransaction tx(connection);
  tx.exec(sql);
}

std::string QueryText(const std::string& uri, const std::string& sql) {
  pqxx::connection connection(uri);
  pqxx::nontransaction tx(connection);
  pqxx::result result = tx.exec(sql);
  if (result.empty() || result[0][0].is_null()) {
    return "";
  }
  return result[0][0].as<std::string>();
}

namespace {

// Waits up to 10 s for `done`.
template <typename Done>
bool WaitFor(Done done) {
  // 500 sleeps of 20 ms make the 10 s; time spent inside `done` comes on top.
  for (int i = 0; i < 500; ++i) {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

LogicalReplica::LogicalReplica(std::string primaryUri, std::string replicaUri)
    : primaryUri_(std::move(primaryUri)), replicaUri_(std::move(replicaUri)) {
  // Slot names are shared by the whole cluster, so each object takes a new number, starting with
  // eggfall_replica_1.
  static int count = 0;
  name_ = "eggfall_replica_" + std::to_string(++count);
  // The same schema as the primary, from the same migrations.
  { PostgresStorage migrated(primaryUri_); }
  { PostgresStorage migrated(replicaUri_); }
  ExecuteSql(primaryUri_, "CREATE PUBLICATION " + name_ + " FOR TABLE players");
  // A subscription cannot make its slot on its own cluster (it would wait on
  // itself), so the slot is made first.
  ExecuteSql(primaryUri_, "SELECT pg_create_logical_replication_slot('" + name_ + "', 'pgoutput')");
  ExecuteSql(replicaUri_, "CREATE SUBSCRIPTION " + name_ + " CONNECTION '" + primaryUri_ +
                              "' PUBLICATION " + name_ +
                              " WITH (create_slot = false, slot_name = '" + name_ + "')");
}

LogicalReplica::~LogicalReplica() {
  try {
    Pause();
    // PostgreSQL allows this only on a disabled subscription. Once detached, the DROP leaves the
    // slot alone, and it is dropped separately below.
    ExecuteSql(replicaUri_, "ALTER SUBSCRIPTION " + name_ + " SET (slot_name = NONE)");
    ExecuteSql(replicaUri_, "DROP SUBSCRIPTION " + name_);
    // A slot still in use cannot be dropped.
    WaitFor([&] {
      return QueryText(primaryUri_, "SELECT active FROM pg_replication_slots WHERE slot_name = '" +
                                        name_ + "'") != "t";
    });
    ExecuteSql(primaryUri_, "SELECT pg_drop_replication_slot('" + name_ + "')");
  } catch (const std::exception&) {
    // The cluster is thrown away at the end of the run anyway.
  }
}

void LogicalReplica::Pause() {
  ExecuteSql(replicaUri_, "ALTER SUBSCRIPTION " + name_ + " DISABLE");
  // DISABLE returns before the worker has exited, so its pid is polled until none is left.
  bool stopped = WaitFor([&] {
    return QueryText(replicaUri_, "SELECT count(*) FROM pg_stat_subscription WHERE subname = '" +
                                      name_ + "' AND pid IS NOT NULL") == "0";
  });
  if (!stopped) {
    throw std::runtime_error("the replica's apply worker does not stop");
  }
}

void LogicalReplica::Resume() {
  // Returns without waiting for the replica to catch up.
  ExecuteSql(replicaUri_, "ALTER SUBSCRIPTION " + name_ + " ENABLE");
}

}  // namespace eggfall::backend::testing
