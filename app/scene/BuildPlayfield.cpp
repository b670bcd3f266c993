#include "platform/Scene.h"
#include "scene/SceneRefs.h"

namespace eggfall {

void BuildPlayfield(Scene& scene, SceneRefs& refs) {
  (void)scene;
  (void)refs;
}

}  // namespace eggfall
