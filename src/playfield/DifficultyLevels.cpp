#include "playfield/DifficultyLevels.h"

#include <climits>
#include <iterator>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "playfield/Spawner.h"

namespace eggfall {

namespace {
constexpr std::nullopt_t same = std::nullopt;

// Score bands with the spawn pause, the speed range, the trap share and the
// catcher's step they set. The gap from 8751 to 10000 is deliberate: the
// 7501..8750 values carry on until the score passes 10000.
const DifficultyBand kBands[] = {
    {1, 5, 0.5f, 17.5f, 20, 10, 0.2f},
    {6, 10, 0.5f, same, same, same, 0.2f},
    {11, 20, 0.5f, 17.5f, 20, same, 0.2f},
    {21, 30, 0.5f, same, same, same, 0.2f},
    {31, 50, 0.5f, 17.5f, 20, same, 0.3f},
    {51, 75, 0.45f, 17.5f, 20, same, 0.3f},
    {76, 100, 0.45f, 17.5f, 20, same, 0.3f},
    {101, 125, 0.45f, same, same, same, 0.3f},
    {126, 150, 0.45f, 17.5f, 20, 8, 0.3f},
    {151, 300, 0.45f, 17.5f, 20, same, 0.3f},
    {301, 500, 0.45f, 17.5f, 20, same, 0.3f},
    {501, 750, 0.4f, 17.5f, 20, 7, 0.5f},
    {751, 1000, 0.4f, 17.5f, 20, same, 0.75f},
    {1001, 1500, 0.3f, 18.5f, 21, 6, 1.0f},
    {1501, 2000, 0.3f, 19.5f, 22, 6, 1.5f},
    {2001, 2500, 0.25f, 20, 22.5f, 5, 2.0f},
    {2501, 5000, 0.25f, 21, 23.5f, 4, 2.5f},
    {5001, 6000, 0.25f, 22.5f, 25, 3, 5.0f},
    {6001, 7500, 0.25f, 23.675f, 26.125f, 3, 6.0f},
    {7501, 8750, 0.25f, 25, 27.5f, 3, 7.5f},
    {10001, 15000, 0.25f, 26.5f, 29, 3, 10.0f},
    {15001, 20000, 0.25f, 27.5f, 30, same, 10.0f},
    {20001, 25000, 0.25f, 30, 32.5f, same, 10.0f},
    {25001, 35000, 0.25f, 32.5f, 35, same, 10.0f},
    {35001, 50000, 0.25f, 35, 37.5f, same, 10.0f},
    {50001, INT_MAX, 0.2f, 37.5f, 40, same, 10.0f},
};
}  // namespace

const DifficultyBand* FindDifficultyBand(int score) {
  for (const DifficultyBand& b : kBands)
    if (score >= b.minScore && score <= b.maxScore)
      return &b;
  return nullptr;
}

void Spawner::DifficultyLevelsUpdate() {
  // Levels stand still while an event runs, so the values the event saved
  // and set are not overwritten under it.
  if (AnyEventRunning())
    return;
  GameManager* gm = GameManager::Instance;
  if (!gm)
    return;
  const DifficultyBand* band = FindDifficultyBand(gm->score);
  if (!band)
    return;
  if (band->spawnTimer)
    spawnTimer = *band->spawnTimer;
  if (band->minSpeed)
    minSpeed = *band->minSpeed;
  if (band->maxSpeed)
    maxSpeed = *band->maxSpeed;
  if (band->trapSpawnChance)
    trapSpawnChance_ = *band->trapSpawnChance;
  if (band->playerSpeed && gm->gameData)
    gm->gameData->playerSpeed = *band->playerSpeed;
}

}  // namespace eggfall
