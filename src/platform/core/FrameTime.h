#pragma once

#include <cstdint>

namespace eggfall {

/// The frame's times as the engine hands them to components. Components never
/// read a clock; they read this.
struct FrameTime {
  /// Game time since start: the sum of scaled frame durations, in seconds.
  double time = 0;
  /// Real time since start, unaffected by the time scale, in seconds.
  double realtimeSinceStartup = 0;
  /// This frame's duration scaled by the time scale.
  float deltaTime = 0;
  /// This frame's duration in real time.
  float unscaledDeltaTime = 0;
  /// Multiplies each frame's step; 0 stops game time (pause).
  float timeScale = 1;
  /// Frames run so far, counting the current one.
  std::int64_t frameCount = 0;
  /// Frames per second the backend aims at; -1 leaves it to the platform.
  int targetFrameRate = -1;
};

}  // namespace eggfall
