/*
 * Refills are worked out from timestamps when a bucket is looked at, so no timer runs. Allow holds
 * the mutex while it finds or creates a bucket, updates it and takes a token. Prune runs under
 * that same lock, using TokensAt to compare buckets at one instant without changing them.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <vector>

namespace eggfall::backend {

// A burst below 1 is raised to 1, as a smaller cap could never hold the whole token a request
// costs.
RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxClients)
    : perSecond_(perSecond), burst_(std::max(burst, 1.0)), maxClients_(maxClients) {}

// At perSecond 2 and burst 5, 1 token becomes 4 after 1.5 seconds. A `now` before `updated` adds
// nothing.
double RateLimiter::TokensAt(const Bucket& bucket, Clock::time_point now) const {
  double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
  return std::min(burst_, bucket.tokens + std::max(elapsed, 0.0) * perSecond_);
}

bool RateLimiter::Allow(const std::string& client, Clock::time_point now, double* waitSeconds) {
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
  // Stored even when the request is refused, so fractions of a token add up across tries.
  bucket.tokens = TokensAt(bucket, now);
  bucket.updated = now;
  if (bucket.tokens < 1) {
    if (waitSeconds != nullptr) {
      *waitSeconds = (1 - bucket.tokens) / perSecond_;
    }
    return false;
  }
  bucket.tokens -= 1;
  return true;
}

std::size_t RateLimiter::size() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

void RateLimiter::Prune(Clock::time_point now) {
  std::erase_if(buckets_, [&](const auto& entry) { return TokensAt(entry.second, now) >= burst_; });
  if (buckets_.size() < maxClients_) {
    return;
  }
  std::vector<double> tokens;
  tokens.reserve(buckets_.size());
  for (const auto& entry : buckets_) {
    tokens.push_back(TokensAt(entry.second, now));
  }
  auto middle = tokens.begin() + static_cast<std::ptrdiff_t>(tokens.size() / 2);
  std::nth_element(tokens.begin(), middle, tokens.end());
  double cut = *middle;
  std::size_t keep = tokens.size() / 2;
  // The emptiest stay; among equals, as many as there is room for.
  std::size_t kept = 0;
  std::erase_if(buckets_, [&](const auto& entry) {
    double left = TokensAt(entry.second, now);
    if (left < cut || (left == cut && kept < keep)) {
      ++kept;
      return false;
    }
    return true;
  });
}

}  // namespace eggfall::backend
