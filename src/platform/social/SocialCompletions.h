#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/SceneSystem.h"

namespace eggfall {

/// The completions a social-network stand-in owes its callers, run later on
/// the main thread so that none runs inside the call that started it.
/// `Pump` runs once per frame (through `SocialSystem`); a completion posted
/// while a pump runs waits for the next pump.
class SocialCompletions {
 public:
  /// Holds a completion until `Release` (a slow answer that never comes on
  /// its own).
  static constexpr int kHeld = -1;

  /// Runs `fn` at the `frames`-th pump from now (0 = the next pump).
  void Post(std::function<void()> fn, int frames = 0);
  /// Runs every completion that is due, in the order posted.
  void Pump();
  /// Makes every held completion due at the next pump.
  void Release();
  /// Pumps until nothing is pending except held completions, at most
  /// `maxPumps` times.
  void Drain(int maxPumps = 1000);

  /// Completions not yet run (held ones included).
  int pending() const { return static_cast<int>(entries_.size()); }
  int held() const;

 private:
  struct Entry {
    std::function<void()> fn;
    int frames = 0;
    std::uint64_t order = 0;
  };
  std::vector<Entry> entries_;
  std::uint64_t nextOrder_ = 0;
};

/// Pumps a stand-in's completions once a frame, before the components'
/// per-frame calls.
class SocialSystem final : public SceneSystem {
 public:
  explicit SocialSystem(SocialCompletions& completions) : completions_(completions) {}
  void Step(Scene&) override { completions_.Pump(); }

 private:
  SocialCompletions& completions_;
};

}  // namespace eggfall
