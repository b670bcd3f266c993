#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/record/RunRecord.h"

namespace eggfall {

/// What the game's own loops give a run, so a record outside it was made by
/// something else. Every loop the game runs in caps the frame rate at 60 (the
/// window, the phones) or steps 1/60 s (headless); the window plays a stall
/// as its longest step, 0.1 s. The recorder keeps each frame to these.
inline constexpr int kFastestFrameRate = 60;
/// 1/60 s is 4 ticks; the recorder carries up to half a tick of rounding
/// from frame to frame, so a frame measured a hair under 1/60 s is 3.
inline constexpr int kShortestFrameTicks = 3;
/// The window's longest step, 0.1 s.
inline constexpr int kLongestFrameTicks = kFrameTicksPerSecond / 10;

/// Why no copy of the game records `record`, or std::nullopt when one could:
/// a frame time the game never produces (zero, shorter than a frame at the
/// fastest rate, longer than its longest step), or a start the game never
/// gives a run (more hearts, more continue tickets). One reason, the first
/// found.
std::optional<std::string> OutsideTheGame(const RunRecord& record);

}  // namespace eggfall
