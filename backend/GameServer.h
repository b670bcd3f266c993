#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "backend/AccessLog.h"
#include "backend/Leaderboard.h"
#include "backend/Storage.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace eggfall::backend {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0 picks a free port
  std::string sharedKey;
  std::size_t threads = 64;     // each open keep-alive connection holds one
  std::size_t pageLimit = 100;  // the most rows one leaderboard page returns
};

// The game server over HTTP: the two scripts of the game's protocol, plus the
// profile pictures. Every script request is verified (size bounds, UTF-8,
// plain integers, unknown action, signature) before anything is read or
// stored; a refused one gets 400 or 403 with {"error": "..."} and changes
// nothing. Storage failures give 500 and are logged.
//
// Other paths:
//   /avatars/<id>.png  the player's identicon (90 by 90 PNG)
//   /<id>/picture      {"data": {"url": ".../avatars/<id>.png", ...}}, the
//                      answer shape of the game's profile-picture lookup, so a
//                      stand-in for the social network can point here.
class GameServer {
 public:
  GameServer(Leaderboard& leaderboard, Storage& storage, AccessLog& log, ServerOptions options);
  ~GameServer();

  // Binds the listening socket; returns the bound port or -1.
  int Bind();
  // Serves until Stop(); returns false when serving failed.
  bool Serve();
  void Stop();

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);

  Leaderboard& leaderboard_;
  Storage& storage_;
  AccessLog& log_;
  ServerOptions options_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace eggfall::backend
