#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Leaderboard.h"
#include "PlayerKeys.h"
#include "PublicBoardPage.h"
#include "RunProofs.h"
#include "WriteLimits.h"
#include "backend/http/AccessLog.h"
#include "backend/http/HttpServer.h"
#include "backend/http/WebRoot.h"
#include "backend/storage/Storage.h"
#include "server/protocol/RunRequests.h"

namespace eggfall::backend {

// The operator may raise the around-me range up to this: 101 rows a page.
inline constexpr std::int32_t kMaxAroundLimit = 50;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0 picks a free port
  std::string sharedKey;
  std::size_t threads = 64;     // worker threads for storage calls
  std::size_t pageLimit = 100;  // the most rows one leaderboard page returns
  // The most rows above and below a player in the page around them.
  std::size_t aroundLimit = 10;
  // The public page: how many rows of the top, and how long one render is
  // served before the next.
  std::size_t publicPageRows = 20;
  std::chrono::steady_clock::duration publicPageKeep = std::chrono::seconds(5);
  // Where players reach this server, for the picture URLs ("https://host");
  // empty: "http://" and the listening address.
  std::string publicUrl;
  // Writes (logins, uploads, reports, run tickets and runs) per player: a
  // bucket of `writeBurst` refilled at `writeRate` a second; and per address
  // (an IPv6 one by its /64), several players' worth (WriteLimits). A
  // `writeRate` of 0 turns both off, an `addressWriteRate` of 0 the
  // address's alone.
  double writeRate = 5;
  double writeBurst = 30;
  double addressWriteRate = 50;
  double addressWriteBurst = 300;
  // Peers (a TLS proxy in front) whose X-Real-IP or X-Forwarded-For names
  // the client.
  std::vector<std::string> trustedProxies;
  // The names players reach this server by ("game.example"); when given, a
  // request whose Host names none of them gets 421. Empty: any Host.
  std::vector<std::string> publicNames;
  HttpLimits limits;
  // Reads that come from memory and a local file (SQLite) are answered on the
  // I/O threads; with a database over the network every storage call goes to
  // the workers.
  bool quickReads = false;
  // Reads and replays run records with the game's simulation; without it the
  // run actions are unknown here, as on a server that predates them.
  std::shared_ptr<RunChecker> runChecker;
  ProofOptions proof;
  // The game's browser page at /play/; null for none.
  std::shared_ptr<const WebRoot> webRoot;
};

// The game server over HTTP: the two scripts of the game's protocol, plus the
// profile pictures. Every script request is verified (size bounds, UTF-8,
// plain integers, unknown action, signature) before anything is read or
// stored; a refused one gets 400 or 403 with {"error": "..."} and changes
// nothing. Storage failures give 500 and are logged.
//
// Other paths:
//   /avatars/<id>.png  the player's identicon (90 by 90 PNG), with an ETag
//   /<id>/picture      {"data": {"url": ".../avatars/<id>.png", ...}}, the
//                      answer shape of the game's profile-picture lookup, so a
//                      stand-in for the social network can point here.
//   /healthz           {"status": "ok"}, or 503 {"status": "failing", ...} while
//                      writes fail (a full disk) or since the last storage
//                      call failed (for monitoring)
//   /leaderboard       the top of the board as plain HTML for browsers
//                      (PublicBoardPage), rendered at most once per
//                      `publicPageKeep`
//   /readyz            {"ready": true}, or 503 while writes fail or the server
//                      stops (for a load balancer)
//   /play/...          the game's browser page, with a web root (WebRoot)
//
// Beside the seven actions the services script answers two board reads of its
// own, signed the same way: getScoresAround (the player's row and up to
// `aroundLimit` rows above and below it) and getFriendsScores (the player and
// the friends they list, ranked among themselves).
//
// With a run checker, the services script also hands out run tickets
// (getRunTicket) and takes run records (uploadRun, the only POST), which are
// queued and replayed on a pool of verifying threads (RunProofs).
class GameServer {
 public:
  GameServer(Leaderboard& leaderboard, Storage& storage, AccessLog& log, ServerOptions options);
  ~GameServer();

  // Binds the listening socket; returns the bound port or -1.
  int Bind();
  // Serves until Stop(); returns false when serving failed.
  bool Serve();
  void Stop();

  // The run tickets and verification; nullptr without a run checker.
  RunProofs* proofs() { return proofs_.get(); }
  const PublicBoardPage& publicPage() const { return publicPage_; }

 private:
  // What one verified action of the game's protocol answers.
  using ActionHandler = HttpAnswer (GameServer::*)(const VerifiedRequest& verified);
  struct ActionEntry {
    Action action;
    ActionHandler handle;
  };
  static const ActionEntry kActions[];
  static ActionHandler HandlerOf(Action action);

  HttpAnswer Handle(const HttpRequest& request);
  HttpAnswer HandleScript(const HttpRequest& request, Script script);
  HttpAnswer HandleRun(const HttpRequest& request, const ParsedQuery& query, RunRequestKind kind);
  HttpAnswer HandleKeyMove(const HttpRequest& request, const ParsedQuery& query);
  // Login reads the player's signature from the query beside the values.
  HttpAnswer Login(const VerifiedRequest& verified, const ParsedQuery& query);
  HttpAnswer UpdateScore(const VerifiedRequest& verified);
  HttpAnswer ScoresPage(const VerifiedRequest& verified);
  HttpAnswer PersonalScore(const VerifiedRequest& verified);
  HttpAnswer ScoresAround(const VerifiedRequest& verified);
  HttpAnswer FriendsScores(const VerifiedRequest& verified);
  HttpAnswer NotificationList(const VerifiedRequest& verified);
  HttpAnswer NotificationReport(const VerifiedRequest& verified);
  HttpAnswer UnknownAction(const VerifiedRequest& verified);
  // {"result":[row, ...]}, the rows as getAllScores answers them.
  static HttpAnswer RowsAnswer(const std::vector<RankedRow>& rows);
  HttpAnswer Avatar(const HttpRequest& request, const std::string& id);
  HttpAnswer Health() const;
  bool HostIsOurs(const HttpRequest& request) const;
  HttpAnswer Readiness() const;
  std::string ClientOf(const HttpRequest& request) const;
  bool IsQuick(const HttpRequest& request) const;
  bool HandleLater(const HttpRequest& request, const HttpServer::Reply& reply);

  Leaderboard& leaderboard_;
  Storage& storage_;
  AccessLog& log_;
  ServerOptions options_;
  WriteLimits writes_;
  std::unique_ptr<RunProofs> proofs_;
  // With proofs: the players' own keys (trust on first use).
  std::unique_ptr<PlayerKeys> playerKeys_;
  PublicBoardPage publicPage_;
  std::unique_ptr<HttpServer> http_;
  std::atomic<bool> stopping_{false};
  // The last storage call failed (any engine: a database out of reach); the
  // next script request that does not fail clears it.
  std::atomic<bool> storageFailing_{false};
};

}  // namespace eggfall::backend
