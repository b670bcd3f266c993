#pragma once

#include <string>
#include <vector>

#include "game/NotificationAndroid.h"

namespace eggfall {

/// The player record: everything about the player that outlives a run, plus
/// the catcher's step that the play field tunes while playing. One record
/// lives as long as the app (the runner owns it), survives scene reloads and
/// is shared by reference: `GameManager::Instance->gameData`.
///
/// The fields are in save-file key order and their names are the keys; do not
/// reorder or rename them.
class GameData {
 public:
  /// The catcher's step: the most it moves toward the finger in one frame,
  /// in world units.
  float playerSpeed = 0;
  /// Health at the start of a run.
  int maxHealth = 0;
  /// The device's guest identifier (a random UUID text), made once when empty.
  std::string nonLoggedInId;
  /// The name sent to the game server for a player who is not signed in.
  std::string defaultUserName;
  /// The best score; raised every frame to the run's score, replaced by the
  /// server's at a server login.
  int highscore = 0;
  /// Sound setting: true = sound on.
  bool soundOn = false;
  /// The player once signed in through the login control.
  bool fbAutoLogin = false;
  /// Continues left; refilled to 3 when the app quits.
  int continueTicket = 3;
  std::string first_name;
  std::string last_name;
  /// Social-network user id of the last sign-in; empty until one.
  std::string userId;
  /// Reserved; nothing reads or writes it.
  std::string accessToken;
  /// `first_name` / `last_name` have been taken from the profile once.
  bool profileBuilt = false;
  /// The local notifications the game scheduled and still remembers.
  std::vector<NotificationAndroid> notificationsANDROID;

  /// A fresh record: 3 continue tickets, everything else zero, false or empty.
  GameData() = default;

  /// The project's record: the values a first start (no save file) plays with.
  static GameData ProjectDefaults();

  friend bool operator==(const GameData&, const GameData&) = default;
};

}  // namespace eggfall
