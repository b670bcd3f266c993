#pragma once

#include <cstdint>
#include <functional>

namespace eggfall {

class Scene;
class Device;

/// Drives a scene frame by frame until it should stop, then quits it.
/// The headless loop steps a fixed frame time as fast as it can; backends
/// with a window wrap the same steps around their event pump and drawing.
struct FrameLoopOptions {
  /// Seconds per frame of the fixed step (headless).
  float frameTime = 1.0f / 60.0f;
  /// Frames to run before quitting; -1 runs until the app asks to quit.
  std::int64_t frames = -1;
  /// Runs before each frame (scripted input, the autoplay bot).
  std::function<void(Scene&)> beforeFrame;
  /// Runs after each frame (drawing, sound).
  std::function<void(Scene&)> afterFrame;
};

/// Runs frames until `options.frames` have run or the device asks to quit,
/// then sends the app's quit moment (`Scene::Quit`). Returns frames run.
std::int64_t RunHeadless(Scene& scene, Device& device, const FrameLoopOptions& options);

}  // namespace eggfall
