#pragma once

#include <string>
#include <vector>

namespace eggfall {

/// A leaderboard as defined in the game-services console.
struct LeaderboardDefinition {
  std::string id;
  std::string name;
};

/// An achievement as defined in the game-services console. `totalSteps` is
/// 0 for an ordinary (unlock-once) achievement.
struct AchievementDefinition {
  std::string id;
  std::string name;
  std::string description;
  /// A sprite of the assets folder shown beside it.
  std::string icon;
  int totalSteps = 0;
};

/// What the console defines for the game: the desktop stand-in accepts
/// reports for these ids only, as the real services would.
struct GameServicesCatalog {
  std::vector<LeaderboardDefinition> leaderboards;
  std::vector<AchievementDefinition> achievements;

  const LeaderboardDefinition* FindLeaderboard(const std::string& id) const {
    for (const auto& l : leaderboards)
      if (l.id == id)
        return &l;
    return nullptr;
  }
  const AchievementDefinition* FindAchievement(const std::string& id) const {
    for (const auto& a : achievements)
      if (a.id == id)
        return &a;
    return nullptr;
  }
};

}  // namespace eggfall
