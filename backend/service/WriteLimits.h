#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backend/http/RateLimiter.h"

namespace eggfall::backend {

// How many writes (logins, score uploads, notification reports, run tickets
// and runs) the server takes, counted twice: per player, so one player
// cannot flood, and per address, so one machine cannot flood under made-up
// player ids. The address's budget is several players' worth: a household,
// a school or a mobile carrier puts many players behind one address.
struct WriteLimitOptions {
  // Per player: a game's start (login, an owed upload, a run ticket,
  // notification reports) is a handful of writes at once.
  double playerRate = 5;
  double playerBurst = 30;
  // Per address (an IPv6 address by its /64).
  double addressRate = 50;
  double addressBurst = 300;
};

class WriteLimits {
 public:
  // A rate of 0 turns that count off; a player rate of 0 turns both off.
  explicit WriteLimits(const WriteLimitOptions& options);

  // Counts a write from `address` (any request, before its signature is
  // checked, so forged ones cost their sender too); nothing when it may go
  // on, else the seconds to wait.
  std::optional<int> TakeAddress(std::string_view address);
  // Counts a signed write of `player`; the same answer.
  std::optional<int> TakePlayer(const std::string& player);

 private:
  static std::optional<int> Take(RateLimiter& limiter, const std::string& key);

  RateLimiter addresses_;
  RateLimiter players_;
};

}  // namespace eggfall::backend
