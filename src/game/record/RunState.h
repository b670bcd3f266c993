#pragma once

#include <string>

namespace eggfall {

class Scene;

/// A digest (64 lower-case hex digits) of everything of the play field that
/// decides how a run goes on: the run state (score, health, multiplier,
/// eggs, live or not), the scene clock and time scale, the spawner's values,
/// event flags and whole random engine, the catcher's place, size and speed,
/// and every falling object in flight (kind, place, speed; sorted, so the
/// order the scene happens to keep them in does not count). A replay that
/// ends on the same digest played the run exactly as it was played.
std::string RunStateDigest(const Scene& scene);

}  // namespace eggfall
