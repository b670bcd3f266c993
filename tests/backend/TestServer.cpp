/*
 * Runs a GameServer inside the test process on a loopback port the system picks, and supplies the
 * storages, client and temporary folders around it. An Engine's open gives a fresh storage;
 * TestServer takes it over, loads the leaderboard from it and serves from a thread of its own. The
 * constructor returns once a probe request has been answered, so a test can send at once. The
 * destructor takes the parts down in a fixed order, since server, leaderboard and log refer to one
 * another.
 */
#include "TestServer.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "PostgresCluster.h"
#include "backend/storage/postgres/PostgresStorage.h"
#include "backend/storage/sqlite/SqliteStorage.h"

namespace eggfall::backend::testing {

Engine SqliteEngine() {
  return {"Sqlite", [](std::string*) -> std::unique_ptr<Storage> {
            // One folder serves the whole process and the counter names the files: game1.sqlite,
            // game2.sqlite and so on, so no two calls share a database.
            static int counter = 0;
            static TempFolder folder;
            return std::make_unique<SqliteStorage>(folder.path() + "/game" +
                                                   std::to_string(++counter) + ".sqlite");
          }};
}

Engine PostgresEngine() {
  return {"Postgres", [](std::string* skip) -> std::unique_ptr<Storage> {
            PostgresCluster* cluster = PostgresCluster::Get(skip);
            if (cluster == nullptr) {
              return nullptr;
            }
            return std::make_unique<PostgresStorage>(cluster->NewDatabase());
          }};
}

namespace {

ServerOptions WithTestDefaults(ServerOptions options) {
  options.host = "127.0.0.1";
  options.port = 0;
  if (options.sharedKey.empty()) {
    options.sharedKey = kTestKey;
  }
  // A value equal to the default counts as not set, so a test cannot ask for the default thread
  // count: it gets 16.
  if (options.threads == ServerOptions{}.threads) {
    options.threads = 16;
  }
  // Tests send many writes from one address; those that test the limit set it.
  if (options.writeRate == ServerOptions{}.writeRate) {
    options.writeRate = 0;
  }
  return options;
}

}  // namespace

TestServer::TestServer(std::unique_ptr<Storage> storage, ServerOptions options)
    : storage_(std::move(storage)),
      leaderboard_(*storage_),
      logFile_(std::tmpfile()),
      log_(logFile_) {
  // Must read the options before they are moved into the server below.
  storage_->HoldProofMode(options.proof.requireProof);
  leaderboard_.Load();
  server_ = std::make_unique<GameServer>(leaderboard_, *storage_, log_,
                                         WithTestDefaults(std::move(options)));
  port_ = server_->Bind();
  if (port_ < 0) {
    throw std::runtime_error("test server cannot bind");
  }
  thread_ = std::thread([this] { server_->Serve(); });
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client_->set_keep_alive(true);
  // Serving starts on the other thread; wait (up to 10 s on a loaded
  // machine) until it answers.
  for (int i = 0; i < 1000; ++i) {
    httplib::Client probe("127.0.0.1", port_);
    if (probe.Get("/")) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("test server does not answer");
}

TestServer::~TestServer() {
  // An open keep-alive connection would hold a server thread until its timeout.
  client_.reset();
  server_->Stop();
  thread_.join();
  server_.reset();
  // The storage may call into the leaderboard from its own thread: stop it first.
  storage_.reset();
  log_.FlushRefusals(true);
  std::fclose(logFile_);
}

// Uses the one keep-alive client, so successive calls can share a connection.
httplib::Result TestServer::Get(const std::string& pathAndQuery) {
  return client_->Get(pathAndQuery.c_str());
}

std::string TestServer::LogText() {
  log_.FlushRefusals(true);
  std::fflush(logFile_);
  std::string text;
  std::rewind(logFile_);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, logFile_)) > 0) {
    text.append(buffer, got);
  }
  // Back to the end, so that the log's next write goes after the text just read.
  std::fseek(logFile_, 0, SEEK_END);
  return text;
}

TempFolder::TempFolder() {
  char pattern[] = "/tmp/eggfall-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The overload with an error code does not throw on a failed removal, which in a destructor
  // would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace eggfall::backend::testing
