#pragma once

#include <random>

#include "platform/core/Component.h"

namespace eggfall {

class GameObject;

/// The controls around the leaderboard: open it, go back to the main menu,
/// and upload a test score.
class LeaderboardUI final : public ComponentBase<LeaderboardUI> {
 public:
  /// Scene settings: the main menu and the leaderboard screen.
  GameObject* MainMenu = nullptr;
  GameObject* Leaderboard = nullptr;

  /// Hides the main menu, then shows the leaderboard.
  void leaderboard();
  /// Shows the main menu, removes every row, then hides the leaderboard.
  void mainMenu();
  /// Uploads a random score from 0 to 19 as the player's, without refreshing
  /// the board.
  void UpdateMyScore();

  /// Seeds the test-score draw (tests).
  void Seed(unsigned seed) { random_.seed(seed); }

 private:
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace eggfall
