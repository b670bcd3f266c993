#pragma once

#include <string>

namespace eggfall::backend::testing {

// A throwaway PostgreSQL cluster in a temporary folder, started on first use
// and stopped when the test program ends. It listens on a Unix socket in that
// folder only. As root it runs as the "postgres" user, since postgres refuses
// to run as root.
class PostgresCluster {
 public:
  // The one cluster of this test program, or nullptr when the PostgreSQL
  // binaries are not installed (`why` says what is missing) or it failed.
  static PostgresCluster* Get(std::string* why);

  // A connection URI for a new, empty database.
  std::string NewDatabase();

  ~PostgresCluster();

 private:
  PostgresCluster() = default;
  bool Start(std::string* why);

  std::string folder_;
  std::string binaries_;
  std::string runAs_;  // prefix that runs a command as the cluster's owner
  int databases_ = 0;
  bool running_ = false;
};

}  // namespace eggfall::backend::testing
