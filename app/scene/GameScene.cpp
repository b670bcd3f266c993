#include "scene/GameScene.h"

#include "platform/Scene.h"

namespace eggfall {

void BuildGameScene(Scene& scene) { (void)scene; }

}  // namespace eggfall
