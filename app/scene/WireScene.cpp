#include "game/GameManager.h"
#include "platform/Scene.h"
#include "scene/SceneRefs.h"

namespace eggfall {

// Each subsystem's owner adds the lines that point its components at the
// objects the other builders made.
void WireScene(Scene& scene, SceneRefs& refs) {
  (void)scene;
  (void)refs;
  if (GameManager* game = refs.gameManager) {
    game->player = refs.player;
    game->spawner = refs.spawner;
    game->introAnim = refs.introAnim;
    game->canvasScaler = refs.canvasScaler;
    game->audioMixer = refs.audioMixer;
  }
}

}  // namespace eggfall
