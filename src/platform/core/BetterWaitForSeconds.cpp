/*
 * Hands out reusable wait objects from per-thread pools, where owned keeps each object alive and
 * stack lists those ready for use. Wait takes one and stores its length, Begin turns that into a
 * deadline, and the KeepWaiting call that finds the deadline reached pushes it back. A wait must
 * therefore finish on the thread that took it, since Pool uses the calling thread's stack.
 */
#include "platform/core/BetterWaitForSeconds.h"

namespace eggfall {

namespace {
template <class T, class P>
void Fill(P& pools) {
  pools.stack.reserve(BetterWaitForSeconds::POOL_INITIAL_SIZE);
  for (int i = 0; i < BetterWaitForSeconds::POOL_INITIAL_SIZE; ++i) {
    pools.owned.push_back(std::make_unique<T>());
    pools.stack.push_back(pools.owned.back().get());
  }
}

template <class T, class P>
T& Take(P& pools) {
  if (!pools.stack.empty()) {
    T* w = pools.stack.back();
    pools.stack.pop_back();
    return *w;
  }
  // The new object joins only owned; it reaches the stack when its wait ends. With 4 filled at the
  // start, a fifth simultaneous wait makes owned 5, and the stack holds 5 once all have returned.
  pools.owned.push_back(std::make_unique<T>());
  return *pools.owned.back();
}
}  // namespace

BetterWaitForSeconds::Pools<BetterWaitForSeconds::WaitForSeconds>&
BetterWaitForSeconds::GamePools() {
  // One pool per thread: each scene lives on one thread, and replays run
  // scenes on several at once.
  static thread_local Pools<WaitForSeconds> pools = [] {
    Pools<WaitForSeconds> p;
    Fill<WaitForSeconds>(p);
    // Moving the pools out keeps the stack's pointers valid, as they point at heap objects and not
    // into the vector.
    return p;
  }();
  return pools;
}

BetterWaitForSeconds::Pools<BetterWaitForSeconds::WaitForSecondsRealtime>&
BetterWaitForSeconds::RealPools() {
  static thread_local Pools<WaitForSecondsRealtime> pools = [] {
    Pools<WaitForSecondsRealtime> p;
    Fill<WaitForSecondsRealtime>(p);
    return p;
  }();
  return pools;
}

bool BetterWaitForSeconds::WaitForSeconds::KeepWaiting(const FrameTime& now) {
  if (now.time < waitUntil)
    return true;
  // From here the next Wait may hand this object out again, so it must not be polled further;
  // another call could push it twice.
  BetterWaitForSeconds::Pool(*this);
  return false;
}

bool BetterWaitForSeconds::WaitForSecondsRealtime::KeepWaiting(const FrameTime& now) {
  if (now.realtimeSinceStartup < waitUntil)
    return true;
  BetterWaitForSeconds::Pool(*this);
  return false;
}

BetterWaitForSeconds::WaitForSeconds& BetterWaitForSeconds::Wait(float seconds) {
  WaitForSeconds& w = Take<WaitForSeconds>(GamePools());
  w.seconds_ = seconds;
  return w;
}

BetterWaitForSeconds::WaitForSecondsRealtime& BetterWaitForSeconds::WaitRealtime(float seconds) {
  WaitForSecondsRealtime& w = Take<WaitForSecondsRealtime>(RealPools());
  w.seconds_ = seconds;
  return w;
}

// The stacks only grow when more objects exist than they can hold, which is
// when a wait made because the stack was empty comes back.
void BetterWaitForSeconds::Pool(WaitForSeconds& instance) {
  GamePools().stack.push_back(&instance);
}

void BetterWaitForSeconds::Pool(WaitForSecondsRealtime& instance) {
  RealPools().stack.push_back(&instance);
}

int BetterWaitForSeconds::waitForSecondsPoolCount() {
  return static_cast<int>(GamePools().stack.size());
}
int BetterWaitForSeconds::waitForSecondsRealtimePoolCount() {
  return static_cast<int>(RealPools().stack.size());
}
int BetterWaitForSeconds::waitForSecondsCreated() {
  return static_cast<int>(GamePools().owned.size());
}
int BetterWaitForSeconds::waitForSecondsRealtimeCreated() {
  return static_cast<int>(RealPools().owned.size());
}

}  // namespace eggfall
