/*
 * Switches between the main menu and the leaderboard screen, and sends a random test score through
 * ServerManager.
 */
#include "server/LeaderboardUI.h"

#include "platform/core/GameObject.h"
#include "server/LeaderboardManager.h"
#include "server/ServerManager.h"
#include "services/FacebookManager.h"

namespace eggfall {

void LeaderboardUI::leaderboard() {
  if (MainMenu)
    MainMenu->SetActive(false);
  if (Leaderboard)
    Leaderboard->SetActive(true);
}

void LeaderboardUI::mainMenu() {
  if (MainMenu)
    MainMenu->SetActive(true);
  // Instance stands for the live panel, so its rows are removed before the screen is hidden.
  if (LeaderboardManager::Instance)
    LeaderboardManager::Instance->DestroyLB();
  if (Leaderboard)
    Leaderboard->SetActive(false);
}

void LeaderboardUI::UpdateMyScore() {
  if (!ServerManager::Instance || !FacebookManager::Instance)
    return;
  // Both bounds are inclusive: 0 and 19 can be drawn.
  std::uniform_int_distribution<int> draw(0, 19);
  StartRoutine(
      ServerManager::Instance->UpdateToServer(FacebookManager::Instance->myUserId, draw(random_)));
}

}  // namespace eggfall
