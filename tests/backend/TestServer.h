#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "backend/http/AccessLog.h"
#include "backend/service/GameServer.h"
#include "backend/service/Leaderboard.h"
#include "backend/storage/Storage.h"

namespace eggfall::backend::testing {

inline constexpr const char* kTestKey = "test-shared-key";

// A database engine the tests run against.
struct Engine {
  std::string name;
  // A fresh storage on an empty database, or nullptr with `skip` set.
  std::function<std::unique_ptr<Storage>(std::string* skip)> open;
};
Engine SqliteEngine();
Engine PostgresEngine();

// The game server running in this process on 127.0.0.1 on a free port, with
// its access log captured.
class TestServer {
 public:
  explicit TestServer(std::unique_ptr<Storage> storage, ServerOptions options = {});
  ~TestServer();

  // GET of `pathAndQuery` on a fresh connection.
  httplib::Result Get(const std::string& pathAndQuery);

  Storage& storage() { return *storage_; }
  Leaderboard& leaderboard() { return leaderboard_; }
  // The run tickets and verification, when the options name a run checker.
  RunProofs* proofs() { return server_->proofs(); }
  GameServer& server() { return *server_; }
  int port() const { return port_; }
  // Everything the access log has written so far, the refusals counted so
  // far summed up.
  std::string LogText();

 private:
  std::unique_ptr<Storage> storage_;
  Leaderboard leaderboard_;
  std::FILE* logFile_;
  AccessLog log_;
  std::unique_ptr<GameServer> server_;
  int port_ = -1;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

// Creates a fresh temporary folder that is removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace eggfall::backend::testing
