#include "platform/Scene.h"
#include "scene/SceneRefs.h"

namespace eggfall {

void BuildScreens(Scene& scene, SceneRefs& refs) {
  (void)scene;
  (void)refs;
}

}  // namespace eggfall
