#pragma once

#include "platform/gameservices/GameServicesCatalog.h"

namespace eggfall {

class Settings;

/// What the game-services console defines for the game: the high-score
/// leaderboard and the six score achievements, under the ids of the build
/// settings. The desktop stand-in plays the console with it.
GameServicesCatalog GamesCatalog(const Settings& settings);

}  // namespace eggfall
