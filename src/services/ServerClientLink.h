#pragma once

#include <string>

#include "platform/core/Routine.h"

namespace eggfall {

class GameObject;

/// The game's server client sits in the layer above the social sign-in, which
/// still logs the player in there and asks the leaderboard for the own line
/// again under the new identity. These are the two things it asks for; the
/// server client's managers stand here while they are their scene's live ones
/// (per thread, as their `Instance`).
class ServerLogin {
 public:
  static inline thread_local ServerLogin* live = nullptr;

  /// The routine that logs the player in on the game server; the caller
  /// starts it on its own component.
  virtual Routine LogIn(std::string userId, std::string firstName, std::string lastName,
                        std::string email) = 0;
  /// The routine that moves the player's key from the guest id to the
  /// social id they just signed in as; the caller starts it on its own
  /// component.
  virtual Routine MovePlayerKey(std::string guestId, std::string socialId) = 0;

 protected:
  ~ServerLogin() = default;
};

class OwnScoreLine {
 public:
  static inline thread_local OwnScoreLine* live = nullptr;

  /// The container of the player's own line, or null.
  virtual GameObject* OwnLineScreen() const = 0;
  /// The routine that fetches and shows the player's own line; the caller
  /// starts it on its own component.
  virtual Routine GetPersonalScore(std::string userId) = 0;

 protected:
  ~OwnScoreLine() = default;
};

}  // namespace eggfall
