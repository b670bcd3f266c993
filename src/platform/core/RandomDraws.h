#pragma once

#include <cstdint>
#include <random>

namespace eggfall {

// Draws from a 32-bit Mersenne Twister that come out the same with every
// standard library. The engine itself is fixed by the standard, but the
// distributions are not: each library maps its numbers to a range in its
// own way, and a seeded run replayed by a program built elsewhere (the
// game server's replay of a run played in the browser) must draw exactly
// what the player's game drew. These follow the GNU library's mappings, so
// a run the desktop game recorded before still replays the same.

/// An integer in [lo, hi], as `std::uniform_int_distribution<int>(lo, hi)`
/// draws it there: Lemire's multiply-and-reject over one 32-bit word a try.
int UniformInt(std::mt19937& engine, int lo, int hi);

/// A float from lo to hi (a product that rounds up can reach hi), as
/// `std::uniform_real_distribution<float>(lo, hi)` draws it there: one 32-bit word over 2^32, kept
/// below 1, scaled.
float UniformFloat(std::mt19937& engine, float lo, float hi);

}  // namespace eggfall
