#pragma once

#include <string>

namespace eggfall::backend::testing {

// Runs one statement on the database at `uri` outside a transaction.
void ExecuteSql(const std::string& uri, const std::string& sql);
// The first column of the first row of a query, or "" when there is none (or
// it is NULL).
std::string QueryText(const std::string& uri, const std::string& sql);

// A read replica for the tests: the players table of `replicaUri` subscribes
// to the one of `primaryUri` through PostgreSQL's logical replication, so it
// follows the primary asynchronously, the way a streaming replica does, with
// a real lag. Both databases live in the same throwaway cluster (which runs
// with wal_level=logical). The replica's schema is made by the server's own
// migration. Removed again, subscription and slot, with the object.
class LogicalReplica {
 public:
  LogicalReplica(std::string primaryUri, std::string replicaUri);
  ~LogicalReplica();
  LogicalReplica(const LogicalReplica&) = delete;
  LogicalReplica& operator=(const LogicalReplica&) = delete;

  // Stops applying the primary's changes (returns once the apply worker has
  // gone), so the replica lags for as long as the test wants.
  void Pause();
  void Resume();

 private:
  std::string primaryUri_;
  std::string replicaUri_;
  std::string name_;
};

}  // namespace eggfall::backend::testing
