#include "RateLimiter.h"

#include <algorithm>
#include <vector>

namespace eggfall::backend {

RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxClients)
    : perSecond_(perSecond), burst_(std::max(burst, 1.0)), maxClients_(maxClients) {}

bool RateLimiter::Allow(const std::string& client, Clock::time_point now) {
  if (!enabled()) {
    return true;
  }
  std::lock_guard lock(mutex_);
  auto found = buckets_.find(client);
  if (found == buckets_.end()) {
    if (buckets_.size() >= maxClients_) {
      Prune(now);
    }
    buckets_.emplace(client, Bucket{burst_ - 1, now});
    return true;
  }
  Bucket& bucket = found->second;
  double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
  bucket.tokens = std::min(burst_, bucket.tokens + std::max(elapsed, 0.0) * perSecond_);
  bucket.updated = now;
  if (bucket.tokens < 1) {
    return false;
  }
  bucket.tokens -= 1;
  return true;
}

void RateLimiter::Prune(Clock::time_point now) {
  double refill = burst_ / perSecond_;
  std::erase_if(buckets_, [&](const auto& entry) {
    return std::chrono::duration<double>(now - entry.second.updated).count() >= refill;
  });
  if (buckets_.size() < maxClients_) {
    return;
  }
  std::vector<Clock::time_point> times;
  times.reserve(buckets_.size());
  for (const auto& entry : buckets_) {
    times.push_back(entry.second.updated);
  }
  auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  Clock::time_point cut = *middle;
  std::erase_if(buckets_, [&](const auto& entry) { return entry.second.updated <= cut; });
}

}  // namespace eggfall::backend
