#pragma once

#include <memory>

#include "RunChecker.h"

namespace eggfall::backend {

// Reads and replays records with the game's own simulation (the scene
// library the game itself runs), never a copy of it.
std::shared_ptr<RunChecker> MakeGameRunChecker();

}  // namespace eggfall::backend
