#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace eggfall::backend {

// A token bucket per client: `burst` requests at once, refilled at `perSecond`
// a second. The table is bounded: when it is full, buckets that have refilled
// completely (clients that went quiet) are dropped; if that is not enough,
// the half with the most tokens left goes. The busiest clients, whose
// buckets are the emptiest, are the last to be forgotten, so a flood of new
// keys cannot wipe the count of a client that is being held back; a
// forgotten client starts again with a full bucket, which is what it had
// nearly anyway.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // perSecond 0 turns the limit off.
  RateLimiter(double perSecond, double burst, std::size_t maxClients = 100'000);

  // Takes one token from `client`'s bucket; false when it is empty, and then
  // `*waitSeconds` (when given) is how long until the next token.
  bool Allow(const std::string& client, Clock::time_point now = Clock::now(),
             double* waitSeconds = nullptr);

  std::size_t size();

  bool enabled() const { return perSecond_ > 0; }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  void Prune(Clock::time_point now);
  double TokensAt(const Bucket& bucket, Clock::time_point now) const;

  double perSecond_;
  double burst_;
  std::size_t maxClients_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace eggfall::backend
