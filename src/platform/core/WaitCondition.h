#pragma once

#include "platform/core/FrameTime.h"

namespace eggfall {

/// A custom wait that the scheduler polls once per frame while a routine
/// waits on it (`co_await condition`). `Begin` runs once, when the routine
/// suspends on it; `KeepWaiting` then runs in each frame's routine pass until
/// it returns false, and the routine resumes in that same pass.
///
/// The condition must outlive the wait: awaiting a temporary is fine (it lives
/// in the routine's frame until the await ends), so is a pooled object.
class WaitCondition {
 public:
  virtual ~WaitCondition() = default;
  virtual void Begin(const FrameTime& now) { (void)now; }
  virtual bool KeepWaiting(const FrameTime& now) = 0;
};

/// Resume in the next frame's routine pass.
struct NextFrame {};

/// Wait this many seconds of game time (stands still while the time scale is 0).
struct GameSeconds {
  double seconds;
};

/// Wait this many seconds of real time, whatever the time scale.
struct RealSeconds {
  double seconds;
};

/// Wait until a predicate holds; checked once per frame.
template <class Predicate>
class WaitUntil final : public WaitCondition {
 public:
  explicit WaitUntil(Predicate p) : predicate_(std::move(p)) {}
  bool KeepWaiting(const FrameTime&) override { return !predicate_(); }

 private:
  Predicate predicate_;
};

}  // namespace eggfall
