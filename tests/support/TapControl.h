#pragma once

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "support/TestWorld.h"

namespace eggfall::test {

/// Presses and releases the pointer on `control`, as a player would, one
/// frame each, on the layout of the screen as it is now.
inline void TapControl(TestWorld& world, Scene& scene, UiInput& input, GameObject& control) {
  UiLayout layout;
  layout.Compute(scene, world.device.screenSize());
  const ScreenRect* rect = layout.RectOf(&control);
  ASSERT_NE(rect, nullptr) << control.name() << " is not on screen";
  world.pointer.Press(rect->center());
  world.pointer.BeginFrame();
  input.Update(world.pointer, layout);
  scene.RunFrame(TestWorld::kFrame);
  world.pointer.Release();
  world.pointer.BeginFrame();
  input.Update(world.pointer, layout);
  scene.RunFrame(TestWorld::kFrame);
}

}  // namespace eggfall::test
