#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace eggfall {

class GameObject;

/// The leaderboard panel's client: one page of the global leaderboard and the
/// player's own line.
class LeaderboardManager final : public ComponentBase<LeaderboardManager> {
 public:
  /// The live instance, or null.
  static LeaderboardManager* Instance;

  /// Container of the player's own line.
  GameObject* UserScreen = nullptr;

  /// The routine that fetches and shows the player's own line. The caller
  /// starts it on its own component.
  Routine GetPersonalScore(std::string userId);

 private:
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace eggfall
