#pragma once

#include <optional>

namespace eggfall {

/// One score band of the difficulty table: the spawn values it writes. An
/// empty value leaves that field as it is.
struct DifficultyBand {
  int minScore;
  int maxScore;  // inclusive
  std::optional<float> spawnTimer;
  std::optional<float> minSpeed;
  std::optional<float> maxSpeed;
  std::optional<int> trapSpawnChance;
  std::optional<float> playerSpeed;
};

/// The band holding `score`, or null: scores of 0 or less and 8751..10000
/// lie in no band, so the values last applied stay in force.
const DifficultyBand* FindDifficultyBand(int score);

}  // namespace eggfall
