#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace eggfall {

/// The game's client of the game server: login, score upload, connectivity
/// watch.
///
/// The server client is not part of this build yet: the upload routine
/// writes an info entry saying so and ends, and nothing is sent.
class ServerManager final : public ComponentBase<ServerManager> {
 public:
  /// The live instance, or null.
  static ServerManager* Instance;

  /// The routine that logs the player in to the game server. The caller
  /// (the social sign-in) starts it on its own component. Absent values are "".
  Routine LogIn(std::string userId, std::string firstName, std::string lastName,
                std::string email);

  /// The routine that uploads `score` as the player `userId`'s score. The
  /// caller starts it on its own component.
  Routine UpdateToServer(std::string userId, int score);

 private:
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace eggfall
