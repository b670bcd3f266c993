#pragma once

#include <memory>
#include <stack>
#include <vector>

#include "platform/core/WaitCondition.h"

namespace eggfall {

/// Pooled waits for routines, so a routine that waits every tick allocates
/// nothing once the pools have grown to the peak number of waits in flight.
///
///   co_await BetterWaitForSeconds::Wait(0.5f);          // game time
///   co_await BetterWaitForSeconds::WaitRealtime(0.5f);  // real time
///
/// A wait object goes back to its pool the first time it reports its wait is
/// over; one whose routine is stopped mid-wait is simply dropped (the pool
/// still owns its memory). The wait's deadline is taken when the routine
/// suspends on it, which is the moment `Wait` is called in a `co_await`.
class BetterWaitForSeconds {
 public:
  static constexpr int POOL_INITIAL_SIZE = 4;

  class WaitForSeconds final : public WaitCondition {
   public:
    double waitUntil = 0;
    void Begin(const FrameTime& now) override { waitUntil = now.time + seconds_; }
    bool KeepWaiting(const FrameTime& now) override;

   private:
    friend class BetterWaitForSeconds;
    float seconds_ = 0;
  };

  class WaitForSecondsRealtime final : public WaitCondition {
   public:
    double waitUntil = 0;
    void Begin(const FrameTime& now) override { waitUntil = now.realtimeSinceStartup + seconds_; }
    bool KeepWaiting(const FrameTime& now) override;

   private:
    friend class BetterWaitForSeconds;
    float seconds_ = 0;
  };

  BetterWaitForSeconds() = delete;

  static WaitForSeconds& Wait(float seconds);
  static WaitForSecondsRealtime& WaitRealtime(float seconds);
  static void Pool(WaitForSeconds& instance);
  static void Pool(WaitForSecondsRealtime& instance);

  /// Objects ready on each stack, and objects ever made of each kind.
  static int waitForSecondsPoolCount();
  static int waitForSecondsRealtimePoolCount();
  static int waitForSecondsCreated();
  static int waitForSecondsRealtimeCreated();

 private:
  template <class T>
  struct Pools {
    std::vector<std::unique_ptr<T>> owned;
    std::vector<T*> stack;
  };
  static Pools<WaitForSeconds>& GamePools();
  static Pools<WaitForSecondsRealtime>& RealPools();
};

}  // namespace eggfall
