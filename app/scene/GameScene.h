#pragma once

namespace eggfall {

class Scene;

/// Fills the scene with the game: every scene object, its components and
/// their scene settings. It runs when the scene loads and on every reload.
void BuildGameScene(Scene& scene);

}  // namespace eggfall
