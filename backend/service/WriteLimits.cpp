/*
 * Counts writes against two limiters, one keyed by the address's rate key and one by player, and
 * turns a refusal into whole seconds to wait.
 */
#include "WriteLimits.h"

#include <cmath>

#include "backend/http/ClientAddress.h"

namespace eggfall::backend {

WriteLimits::WriteLimits(const WriteLimitOptions& options)
    : addresses_(options.playerRate > 0 ? options.addressRate : 0, options.addressBurst),
      players_(options.playerRate, options.playerBurst) {}

std::optional<int> WriteLimits::Take(RateLimiter& limiter, const std::string& key) {
  double wait = 0;
  if (limiter.Allow(key, RateLimiter::Clock::now(), &wait)) {
    return std::nullopt;
  }
  // Rounded up, so 2.1 seconds become 3; a refusal with a wait of 0 still answers 1.
  return std::max(1, static_cast<int>(std::ceil(wait)));
}

std::optional<int> WriteLimits::TakeAddress(std::string_view address) {
  return Take(addresses_, RateKeyOf(address));
}

std::optional<int> WriteLimits::TakePlayer(const std::string& player) {
  return Take(players_, player);
}

}  // namespace eggfall::backend
