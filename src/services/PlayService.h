#pragma once

#include <set>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/SingletonComponent.h"

namespace eggfall {

class GameServicesClient;

/// The game-services connection: the high-score leaderboard and the six
/// score achievements. It activates the game-services SDK before the first
/// frame and offers the sign-in; the static operations do nothing at all
/// (no call, no log entry) while the player is not signed in, and nothing
/// is queued for later.
class PlayService final : public SingletonComponent<PlayService> {
 public:
  /// Asks game services to sign the local player in; the outcome is the
  /// SDK's to keep (`IsSignedIn`).
  void SignIn();

  /// True while the player is signed in to game services.
  static bool IsSignedIn();
  /// Reports the stored high score (`GameData.highscore`) to the
  /// high-score leaderboard.
  static void AddScoreToLeaderboard();
  /// Reports 100 per cent for the achievement, which unlocks it; an
  /// unlocked one is reported again.
  static void UnlockAchievement(const std::string& id);
  /// `UnlockAchievement` the first time it is asked for `id` while signed
  /// in (since this thread's scene began, or since a sign-out).
  static void UnlockAchievementOnce(const std::string& id);
  static void IncrementAchievement(const std::string& id, int stepsToIncrement);
  static void ShowLeaderboardUI();
  static void ShowAchievementsUI();

 private:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

  // The activated SDK the static operations go through; set by the live
  // instance's activation, cleared when it goes.
  static thread_local GameServicesClient* client_;
  // The achievements unlocked through `UnlockAchievementOnce`.
  static thread_local std::set<std::string> unlocked_;
};

}  // namespace eggfall
