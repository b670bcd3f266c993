#pragma once

namespace eggfall {

/// The four kinds of falling object. Only the kind matters to the rules; the
/// picture an egg shows does not.
enum class ObstacleType : int { EGG = 0, TRAP = 1, FROZEN = 2, FRENZY = 3 };

}  // namespace eggfall
