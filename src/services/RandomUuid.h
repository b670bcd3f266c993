#pragma once

#include <random>
#include <string>

namespace eggfall {

/// A new random (version 4) UUID as 36 characters: 32 lower-case hexadecimal
/// digits in groups of 8-4-4-4-12 joined by hyphens.
std::string RandomUuid();
/// The same from the given generator (tests).
std::string RandomUuid(std::mt19937_64& random);

}  // namespace eggfall
