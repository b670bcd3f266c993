#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonComponent.h"
#include "server/OwedScores.h"
#include "services/ServerClientLink.h"

namespace eggfall {

class GameData;
class GameObject;
class ServerCall;

/// The game's client of the game server: the player's login, score uploads,
/// the key shared with the server, and the connectivity watch.
///
/// Every frame it checks the device's reachability. While there is no
/// connection the no-connection overlay shows and a live run is paused once;
/// when it comes back the overlay goes and both ads are loaded again, and a
/// scene that began without any connection is reloaded from the start.
///
/// Its routines are started by their callers, on the callers' components:
/// they end with the caller's object.
class ServerManager final : public SingletonComponent<ServerManager>, public ServerLogin {
 public:
  /// The parsed answer of the last completed login (null when it was not
  /// JSON); kept also when the transport failed.
  nlohmann::json logInData;
  /// Scene setting: the player record whose high score a login writes.
  GameData* gameData = nullptr;
  /// True after a login whose answer gave a readable score, false after one
  /// whose transport failed. Informational.
  bool ServerLoggedIn = false;
  /// Scene setting: the key shared with the server; signs every request and
  /// is never sent or logged.
  std::string gameIdOnServer;
  /// Scene setting: the server's base address (scheme, host, optional port).
  std::string serverUrl;
  /// Scene setting: the leaderboard panel, made active after each login.
  GameObject* leaderboard = nullptr;
  /// Scene setting: the no-connection overlay.
  GameObject* connectionUI = nullptr;

  /// The routine that logs the player in and takes the server's score as the
  /// high score. A score still owed to this player (see `UpdateToServer`) is
  /// sent first, and the local best never drops below one the server has
  /// not taken. A login the server does not answer with a success changes
  /// nothing. The caller (the social sign-in) starts it on its own
  /// component. `email` is accepted and neither sent nor stored; absent
  /// values are "".
  Routine LogIn(std::string userId, std::string firstName, std::string lastName,
                std::string email) override;

  /// The routine that uploads `score` as the player `userId`'s score. The
  /// caller starts it on its own component. The score is owed (kept in the
  /// data folder) until the server answers with a success; the log says
  /// which it was.
  Routine UpdateToServer(std::string userId, int score);

  /// The routine that asks the server to move the player's key from the
  /// guest id to the social id they just signed in as, signed by this
  /// device's key for both (the one key it has). A guest that never
  /// registered a key has nothing to move; the log says which it was. The
  /// caller (the social sign-in) starts it on its own component.
  Routine MovePlayerKey(std::string guestId, std::string socialId) override;

  /// Writes "<Server> " + `msg` as an info entry.
  void ServerLog(const std::string& msg);

  /// The server's base address + `pathAndQuery` (a built request): the one
  /// place every request's URL is made, from this live instance's address.
  std::string RequestUrl(const std::string& pathAndQuery) const;

  /// Scores sent and not yet acknowledged by the server.
  const OwedScores& owedScores() const { return *owed_; }

  /// The connection was present at the last check.
  bool haveConnection() const { return haveConnection_; }
  /// The connection was present before this scene's first frame.
  bool firstConnection() const { return firstConnection_; }

 private:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

  bool Reachable() const;
  /// Sends every owed score but `except`'s (that one goes before its login).
  Routine SendOtherOwedScores(std::string except);
  /// Pays what the upload covers once the server acknowledges it, and tells
  /// its outcome when no routine waits for it any more (`waiting` false).
  void WatchUpload(ServerCall& call, const std::string& userId, int score,
                   std::shared_ptr<const bool> waiting);

  bool haveConnection_ = false;
  bool firstConnection_ = false;
  bool otherOwedSent_ = false;
  // Shared with the uploads' hooks, which may outlive this component.
  std::shared_ptr<OwedScores> owed_ = std::make_shared<OwedScores>();
};

}  // namespace eggfall
