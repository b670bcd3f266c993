#include "platform/core/RandomDraws.h"

#include <cmath>

namespace eggfall {

int UniformInt(std::mt19937& engine, int lo, int hi) {
  const std::uint32_t span = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo);
  if (span == UINT32_MAX)
    return static_cast<int>(static_cast<std::uint32_t>(engine()) + static_cast<std::uint32_t>(lo));
  const std::uint32_t range = span + 1;
  std::uint64_t product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(engine())) * range;
  std::uint32_t low = static_cast<std::uint32_t>(product);
  if (low < range) {
    const std::uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(engine())) * range;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<std::uint32_t>(product >> 32) +
                          static_cast<std::uint32_t>(lo));
}

float UniformFloat(std::mt19937& engine, float lo, float hi) {
  // The word rounds to the nearest float; 2^32 divides it exactly.
  float unit = static_cast<float>(static_cast<std::uint32_t>(engine())) / 4294967296.0f;
  if (unit >= 1.0f)
    unit = std::nextafter(1.0f, 0.0f);
  // Two roundings, a product then a sum, never fused: the same on every
  // machine the game is built for.
  const float scaled = unit * (hi - lo);
  return scaled + lo;
}

}  // namespace eggfall
