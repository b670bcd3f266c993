#include "presentation/Indicators.h"

#include <algorithm>
#include <string>
#include <utility>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

void Indicators::OnCreate() {
  indicatorText = gameObject().GetComponent<UiText>();
}

void Indicators::OnEnable() {
  UpdateIndicator();
}

// Covers a label enabled before the game manager existed, when OnEnable wrote nothing.
void Indicators::OnFirstFrame() {
  UpdateIndicator();
}

void Indicators::UpdateIndicator() {
  const GameManager* game = GameManager::Instance;
  if (!indicatorText || !game)
    return;
  switch (indicatorType) {
    case IndicatorType::SCORE:
      indicatorText->text = std::to_string(game->score);
      break;
    case IndicatorType::HIGHSCORE:
      if (game->gameData)
        indicatorText->text = "Best: " + std::to_string(game->gameData->highscore);
      break;
    case IndicatorType::TICKET:
      if (game->gameData)
        indicatorText->text = std::to_string(game->gameData->continueTicket);
      break;
  }
}

void Indicators::OnFrame() {
  const GameManager* game = GameManager::Instance;
  if (indicatorType != IndicatorType::HIGHSCORE || !indicatorText || !game || !game->gameData)
    return;
  // The best changes behind the label too (a login brings the server's, a
  // damaged save starts from nothing), so it is read afresh every frame;
  // a run's score that has passed it is the best already.
  const int best = std::max(game->score, game->gameData->highscore);
  std::string text = "Best: " + std::to_string(best);
  if (indicatorText->text != text)
    indicatorText->text = std::move(text);
}

}  // namespace eggfall
