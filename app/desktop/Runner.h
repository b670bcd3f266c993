#pragma once

#include "scene/RunOptions.h"

namespace eggfall {

/// Runs the game as the options say and returns the process exit code.
int RunGame(const RunOptions& options);

}  // namespace eggfall
