#pragma once

#include <string>

#include "platform/core/Component.h"

namespace eggfall {

/// The game-services connection: the high-score leaderboard and the six score
/// achievements. The static operations do nothing at all while the player is
/// not signed in to game services.
///
/// The game has no game-services client yet, so the player is never signed
/// in and every report is skipped; the operations keep their meaning for when
/// one is.
class PlayService final : public ComponentBase<PlayService> {
 public:
  /// The live instance, or null.
  static PlayService* Instance;

  /// Asks game services to sign the player in.
  void SignIn();

  /// True while the player is signed in to game services.
  static bool IsSignedIn();
  /// Reports the stored high score to the leaderboard.
  static void AddScoreToLeaderboard();
  static void UnlockAchievement(const std::string& id);
  static void IncrementAchievement(const std::string& id, int stepsToIncrement);
  static void ShowLeaderboardUI();
  static void ShowAchievementsUI();

 private:
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace eggfall
