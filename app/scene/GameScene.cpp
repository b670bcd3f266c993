/*
 * Builds the scene in stages that share one SceneRefs, starting from the caller's game data, with
 * wiring left until last.
 */
#include "scene/GameScene.h"

#include "platform/core/Scene.h"
#include "scene/SceneRefs.h"

namespace eggfall {

void BuildGameScene(Scene& scene, GameContext& context) {
  SceneRefs refs;
  refs.gameData = context.gameData;
  BuildGameFlow(scene, refs);
  BuildScreens(scene, refs);
  BuildPlayfield(scene, refs);
  WireScene(scene, refs);
}

}  // namespace eggfall
