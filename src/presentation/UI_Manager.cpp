/*
 * Switches the game's screens by activating and deactivating their objects, and copies numbers
 * from the live game manager into the labels on them. A screen or label that is not set is
 * skipped. The score and combo texts are written at the first frame and each time the game screen
 * opens, while the frame handler only restyles the combo label and leaves its number alone.
 */
#include "presentation/UI_Manager.h"

#include <string>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/TextEffect.h"

namespace eggfall {

namespace {
void SetActive(GameObject* screen, bool active) {
  if (screen)
    screen->SetActive(active);
}
}  // namespace

void UI_Manager::OnCreate() {
  if (!ClaimInstance())
    return;
}

void UI_Manager::OnDestroyed() {
  ReleaseInstance();
}

void UI_Manager::OnFirstFrame() {
  WriteGameTexts();
}

void UI_Manager::WriteGameTexts() {
  const GameManager* game = GameManager::Instance;
  if (!game)
    return;
  if (gameUI_ScoreText)
    gameUI_ScoreText->text = std::to_string(game->score);
  if (gameUI_ComboText)
    gameUI_ComboText->text = "x" + std::to_string(game->comboMeter);
}

bool UI_Manager::ComboLook(int comboMeter, float& fontSize, float& strength) {
  struct Band {
    int from, to;
    float size, strength;
  };
  // Both ends of a band belong to it and the bands leave no gap: 9 gives size 52 and strength 10,
  // 10 gives 64 and 20. A value outside them leaves both outputs untouched.
  static constexpr Band kBands[] = {
      {0, 9, 52, 10}, {10, 19, 64, 20}, {20, 24, 72, 30}, {25, 29, 80, 50}};
  for (const Band& b : kBands) {
    if (comboMeter >= b.from && comboMeter <= b.to) {
      fontSize = b.size;
      strength = b.strength;
      return true;
    }
  }
  return false;
}

void UI_Manager::OnFrame() {
  const GameManager* game = GameManager::Instance;
  if (!game || !gameUI_ComboText)
    return;
  float size = 0, strength = 0;
  if (!ComboLook(game->comboMeter, size, strength))
    return;  // the cap keeps the last band's look
  gameUI_ComboText->fontSize = size;
  if (auto* effect = gameUI_ComboText->gameObject().GetComponent<TextEffect>())
    effect->strength = {strength, strength};
}

void UI_Manager::ShowMainUI() {
  SetActive(mainUI, true);
}

void UI_Manager::CloseMainUI() {
  SetActive(mainUI, false);
}

void UI_Manager::CloseHeadStartUI() {
  SetActive(headStartUI, false);
}

void UI_Manager::ShowLoseUI() {
  const GameManager* game = GameManager::Instance;
  // Without a game manager the lose screen still opens, with the texts it already had.
  if (game) {
    if (loseUI_ScoreText)
      loseUI_ScoreText->text = "Score: " + std::to_string(game->score);
    if (loseUI_HighscoreText && game->gameData)
      loseUI_HighscoreText->text = "Best: " + std::to_string(game->gameData->highscore);
  }
  SetActive(loseUI, true);
}

void UI_Manager::ShowPauseUI() {
  SetActive(pauseUI, true);
}

void UI_Manager::ShowGameUI() {
  WriteGameTexts();
  SetActive(gameUI, true);
}

void UI_Manager::CloseGameUI() {
  SetActive(gameUI, false);
}

void UI_Manager::ShowContinueUI() {
  SetActive(continueUI, true);
}

void UI_Manager::CloseContinueUI() {
  SetActive(continueUI, false);
}

void UI_Manager::ShowMainLeaderboard() {
  // Every own-line answer of the leaderboard panel calls this, so it often runs while the screen
  // is already up.
  if (leaderboard && !leaderboard->activeInHierarchy())
    leaderboard->SetActive(true);
}

}  // namespace eggfall
