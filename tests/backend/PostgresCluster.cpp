/*
 * Runs a private PostgreSQL server for the whole test program by calling initdb and pg_ctl through
 * the shell, and hands out fresh databases on it. Get tries Start at most once and keeps either
 * the running cluster or the reason it failed. NewDatabase needs a cluster that has started, since
 * it connects through the socket in folder_. Start fills the members step by step and the
 * destructor reads from them how far it got: running_ decides whether to stop a server, folder_
 * whether to delete files.
 */
#include "PostgresCluster.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <pqxx/pqxx>

namespace eggfall::backend::testing {
namespace {

int Run(const std::string& command) {
  return std::system(command.c_str());
}

}  // namespace

PostgresCluster* PostgresCluster::Get(std::string* why) {
  static std::unique_ptr<PostgresCluster> cluster;
  static bool tried = false;
  static std::string failure;
  // A failure is remembered as well, so later calls return nullptr with the same reason at once
  // instead of repeating a slow start.
  if (!tried) {
    tried = true;
    auto candidate = std::unique_ptr<PostgresCluster>(new PostgresCluster());
    if (candidate->Start(&failure)) {
      cluster = std::move(candidate);
    }
  }
  if (!cluster && why != nullptr) {
    *why = failure;
  }
  return cluster.get();
}

bool PostgresCluster::Start(std::string* why) {
  namespace fs = std::filesystem;
  // The first folder that holds initdb wins: with 15 and 17 both installed, the cluster runs 15.
  for (const char* candidate :
       {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/17/bin"}) {
    if (fs::exists(fs::path(candidate) / "initdb")) {
      binaries_ = candidate;
      break;
    }
  }
  if (binaries_.empty()) {
    *why = "PostgreSQL server binaries (initdb, pg_ctl) are not installed";
    return false;
  }
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/eggfall-pg-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    *why = "cannot make a temporary folder";
    return false;
  }
  folder_ = pattern;
  if (geteuid() == 0) {
    passwd* owner = getpwnam("postgres");
    if (owner == nullptr) {
      *why = "running as root and there is no 'postgres' user to run the cluster as";
      return false;
    }
    // mkdtemp leaves the folder open to its creator only, so without the new owner initdb, running
    // as postgres, could not create the data folder in it.
    if (chown(folder_.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
      *why = "cannot hand the temporary folder to the postgres user";
      return false;
    }
    runAs_ = "runuser -u postgres -- ";
  }
  std::string data = folder_ + "/data";
  std::string log = folder_ + "/server.log";
  if (Run(runAs_ + binaries_ + "/initdb --no-sync -A trust -U postgres -E UTF8 -D " + data + " > " +
          folder_ + "/initdb.log 2>&1") != 0) {
    *why = "initdb failed; see " + folder_ + "/initdb.log";
    return false;
  }
  // Tests do not need durability against power loss; fsync off keeps them quick.
  // Logical WAL lets a second database of this cluster subscribe to a first
  // one, the read replica of the replica tests; a paused replica restarts at
  // once instead of after the default 5 s.
  std::string options = "-c listen_addresses='' -k " + folder_ +
                        " -c fsync=off -c synchronous_commit=off -c max_connections=200" +
                        " -c wal_level=logical -c wal_retrieve_retry_interval=100ms";
  // With -w, pg_ctl returns only once the server is ready or 60 seconds have passed, so
  // NewDatabase can connect right after a successful Start.
  if (Run(runAs_ + binaries_ + "/pg_ctl -w -t 60 -D " + data + " -l " + log + " -o \"" + options +
          "\" start > /dev/null 2>&1") != 0) {
    *why = "pg_ctl start failed; see " + log;
    return false;
  }
  running_ = true;
  return true;
}

std::string PostgresCluster::NewDatabase() {
  std::string admin = "postgresql://postgres@/postgres?host=" + folder_;
  std::string name = "eggfall_test_" + std::to_string(++databases_);
  pqxx::connection connection(admin);
  // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the nontransaction.
  pqxx::nontransaction tx(connection);
  tx.exec("CREATE DATABASE " + name);
  return "postgresql://postgres@/" + name + "?host=" + folder_;
}

PostgresCluster::~PostgresCluster() {
  if (running_) {
    // An immediate stop skips the shutdown checkpoint, which would only write data that is deleted
    // next. It has to come before the removal, while the data folder still tells pg_ctl which
    // server to stop.
    Run(runAs_ + binaries_ + "/pg_ctl -D " + folder_ + "/data -m immediate stop > /dev/null 2>&1");
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

}  // namespace eggfall::backend::testing
