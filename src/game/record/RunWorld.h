#pragma once

#include <cstdint>

namespace eggfall {

class Scene;

/// Puts everything that carries over from before a run and could change it
/// back at a start of its own, with the run's seed: the spawner (random
/// numbers, routines), the ads' draws, the camera
/// shake and the physics step's leftover. So a run depends only on its
/// record, however long the menu was up and whatever ran before.
void PrepareRunWorld(Scene& scene, std::uint32_t seed);

}  // namespace eggfall
