#include "game/GameManager.h"

#include "game/GameData.h"
#include "platform/Device.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "platform/UiWidgets.h"

namespace eggfall {

GameManager* GameManager::Instance = nullptr;

float GameManager::ScreenMatchFor(int widthPixels, int heightPixels) {
  if (widthPixels <= 0)
    return 1.0f;
  return heightPixels / widthPixels >= 2 ? 0.0f : 1.0f;
}

void GameManager::OnCreate() {
  if (Instance == nullptr) {
    Instance = this;
  } else if (Instance != this) {
    scene().Destroy(gameObject());
  }
}

void GameManager::OnFirstFrame() {}
void GameManager::OnFrame() {}
void GameManager::OnAppPause(bool) {}
void GameManager::OnAppFocus(bool) {}
void GameManager::OnAppQuit() {}
void GameManager::OnDisable() {}

void GameManager::OnDestroyed() {
  if (Instance == this)
    Instance = nullptr;
}

void GameManager::StartGame() {}
void GameManager::HeadStartGame() {}
void GameManager::StopGame() {}
void GameManager::StopGameWithoutLose() {}
void GameManager::PauseGame() {}
void GameManager::ContinueGame() {}
void GameManager::ContinueGameAfterLose() {}
void GameManager::FillContinueTicket() {
  if (gameData)
    gameData->continueTicket = 3;
}
void GameManager::ResetVariables() {}
void GameManager::ComboMeter() {}
Routine GameManager::StartGameWithDelay() {
  co_return;
}
void GameManager::ShowAchievements() {}
void GameManager::ShowLeaderboard() {}
void GameManager::OpenURL(const std::string& url) {
  services().device->OpenUrl(url);
}
void GameManager::ClickSFX() {}
void GameManager::QuitGame() {
  services().device->Quit();
}
void GameManager::StartRun(int) {}
void GameManager::ReturnFallingToPools() {}
void GameManager::UploadHighscore() {}
void GameManager::SetCountdownUnscaledActive(bool) {}

}  // namespace eggfall
