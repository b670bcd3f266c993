#pragma once

#include <vector>

#include "platform/core/Routine.h"

namespace eggfall {

class Component;
class Log;

/// Runs the scene's routines. Routines are resumed once per frame, in the
/// order they were started, in `ResumeAll` (the frame's routine pass).
/// A routine started during the pass has already run its first step and is
/// first resumed in the next frame's pass.
///
/// Stopping a routine that is running right now (it deactivated its own
/// object, say) is safe: it is marked and destroyed once its step returns.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const FrameTime& time, Log& log);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Runs the routine's first step now; keeps it if it did not finish.
  RoutineId Start(Component& owner, Routine routine);
  void Stop(RoutineId id);
  void StopAllOf(const Component& owner);
  void StopAll();

  /// The frame's routine pass.
  void ResumeAll();

  /// Routines alive (started, not ended or stopped).
  int Count() const;
  int CountOf(const Component& owner) const;

 private:
  struct Entry {
    Routine::Handle handle;
    Component* owner;
    RoutineId id;
    bool dead;
  };
  void Kill(Entry& e);
  bool Step(Routine::Handle h);  // false when the routine has ended
  bool IsRunning(Routine::Handle h) const;

  const FrameTime& time_;
  Log& log_;
  std::vector<Entry> entries_;
  std::vector<void*> running_;  // handles whose step is on the stack now
  std::uint64_t nextId_ = 1;
  bool compactPending_ = false;
};

}  // namespace eggfall
