#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace eggfall::backend {

// A token bucket per client: `burst` requests at once, refilled at `perSecond`
// a second. The table is bounded: when it is full, buckets that have refilled
// completely (clients that went quiet) are dropped; if none has, the oldest
// half goes, so a flood of addresses costs memory once, not without end.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // perSecond 0 turns the limit off.
  RateLimiter(double perSecond, double burst, std::size_t maxClients = 100'000);

  // Takes one token from `client`'s bucket; false when it is empty.
  bool Allow(const std::string& client, Clock::time_point now = Clock::now());

  bool enabled() const { return perSecond_ > 0; }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  void Prune(Clock::time_point now);

  double perSecond_;
  double burst_;
  std::size_t maxClients_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace eggfall::backend
