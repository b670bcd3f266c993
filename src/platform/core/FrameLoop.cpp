/*
 * Steps a scene by a fixed frame time until the frame limit or a stop request, then quits it.
 */
#include "platform/core/FrameLoop.h"

#include "platform/core/Scene.h"
#include "platform/device/Device.h"

namespace eggfall {

std::int64_t RunHeadless(Scene& scene, Device& device, const FrameLoopOptions& options) {
  std::int64_t run = 0;
  // A limit of 0 runs no frame but still quits the scene.
  while (options.frames < 0 || run < options.frames) {
    if (device.quitRequested() || scene.hasQuit())
      break;
    if (options.beforeFrame)
      options.beforeFrame(scene);
    scene.RunFrame(options.frameTime);
    if (options.afterFrame)
      options.afterFrame(scene);
    ++run;
  }
  scene.Quit();
  return run;
}

}  // namespace eggfall
