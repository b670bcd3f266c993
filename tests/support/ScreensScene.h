#pragma once

#include <memory>

#include "game/GameData.h"
#include "game/SaveManager.h"
#include "platform/core/Scene.h"
#include "scene/SceneRefs.h"
#include "scene/ScreenParts.h"
#include "support/TestWorld.h"

namespace eggfall::test {

/// The game flow, the screens and the play field wired as the app wires them,
/// without save keeping (the file is not what these tests are about). `refs`
/// is filled again at every load; `record` and `refs` must outlive the scene.
inline std::unique_ptr<Scene> MakeScreensScene(TestWorld& world, GameData& record,
                                               SceneRefs& refs) {
  return world.MakeScene([&record, &refs](Scene& s) {
    refs = SceneRefs{};
    refs.gameData = &record;
    BuildGameFlow(s, refs);
    refs.saveManager->isActive = false;
    BuildScreens(s, refs);
    BuildPlayfield(s, refs);
    WireScene(s, refs);
  });
}

}  // namespace eggfall::test
