#pragma once

#include "scene/RunOptions.h"

namespace eggfall {

/// `eggfall --replay FILE`: headless, prints the score and the digest (exit
/// 0) or why the record was refused (exit 2); with the window, shows the run
/// as it was played.
int ReplayFile(const RunOptions& options);

}  // namespace eggfall
