/*
 * Turns frost strength into a blend amount: limits 0.2 and 0.8 at strength 0.25 give 0.35.
 */
#include "playfield/FrostEffect.h"

#include "platform/core/Math.h"

namespace eggfall {

float FrostEffect::BlendAmount() const {
  return Clamp01(minFrost + Clamp01(FrostAmount) * (maxFrost - minFrost));
}

}  // namespace eggfall
