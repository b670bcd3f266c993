/*
 * Owns the released coroutine handles and advances them, first in Start and afterwards once per
 * ResumeAll pass. Stopping a routine marks its entry dead; the entry itself is removed later, when
 * no routine is on the call stack. This matters because a running routine may start or stop
 * others, or itself, while Start and ResumeAll hold indices into the list.
 */
#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace eggfall {

RoutineScheduler::RoutineScheduler(const FrameTime& time, Log& log) : time_(time), log_(log) {
  entries_.reserve(256);
  running_.reserve(16);
}

RoutineScheduler::~RoutineScheduler() {
  StopAll();
}

bool RoutineScheduler::IsRunning(Routine::Handle h) const {
  return std::find(running_.begin(), running_.end(), h.address()) != running_.end();
}

// Runs the coroutine to its next suspension or its end, and returns false once it has finished or
// failed. The address stack nests when a routine starts another one. Exceptions are stored by the
// promise, so they surface here as log entries and do not reach the frame code.
bool RoutineScheduler::Step(Routine::Handle h) {
  running_.push_back(h.address());
  h.resume();
  running_.pop_back();
  auto& p = h.promise();
  if (p.failure) {
    try {
      std::rethrow_exception(p.failure);
    } catch (const std::exception& ex) {
      log_.Error(std::string("A routine ended with an error: ") + ex.what());
    } catch (...) {
      log_.Error("A routine ended with an unknown error");
    }
    p.failure = nullptr;
    return false;
  }
  return !h.done();
}

RoutineId RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine)
    return {};
  Routine::Handle h = routine.Release();
  // The handle has left its Routine wrapper by now, so this refusal must destroy it by hand.
  if (!owner.gameObject().activeInHierarchy()) {
    log_.Warning("A routine could not be started because the object '" + owner.gameObject().name() +
                 "' is inactive");
    h.destroy();
    return {};
  }
  // Timed waits read the clock through this pointer, so it must be set before the first step.
  h.promise().time = &time_;
  RoutineId id{nextId_++};
  // Register first so that a first step which deactivates the owner stops it.
  entries_.push_back({h, &owner, id, false});
  const std::size_t index = entries_.size() - 1;
  const bool alive = Step(h);
  // The first step may have started more routines and grown the vector.
  Entry& e = entries_[index];
  if (!alive || e.dead) {
    if (!e.dead)
      e.dead = true;
    if (e.handle)
      e.handle.destroy();
    e.handle = {};
    compactPending_ = true;
    // A routine that finished or was stopped within its first step gives the empty id, as there is
    // nothing left to stop.
    return {};
  }
  return id;
}

void RoutineScheduler::Kill(Entry& e) {
  if (e.dead)
    return;
  e.dead = true;
  compactPending_ = true;
  // A coroutine may only be destroyed while suspended. One that is still executing keeps its
  // handle, and Start or ResumeAll destroys it after the step returns.
  if (e.handle && !IsRunning(e.handle)) {
    e.handle.destroy();
    e.handle = {};
  }
}

void RoutineScheduler::Stop(RoutineId id) {
  for (auto& e : entries_)
    if (e.id == id)
      Kill(e);
}

void RoutineScheduler::StopAllOf(const Component& owner) {
  for (auto& e : entries_)
    if (e.owner == &owner)
      Kill(e);
}

void RoutineScheduler::StopAll() {
  for (auto& e : entries_)
    Kill(e);
  if (running_.empty())
    entries_.clear();
}

void RoutineScheduler::ResumeAll() {
  // The count is fixed up front: with 3 entries, a routine started during the pass lands at index
  // 3 and waits for the next pass, having already taken its first step in Start.
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (entries_[i].dead)
      continue;
    Routine::Handle h = entries_[i].handle;
    if (h.promise().Waiting(time_))
      continue;
    // Clear the old wait before resuming; the next co_await sets a new one.
    h.promise().waitKind = Routine::WaitKind::None;
    const bool alive = Step(h);
    Entry& e = entries_[i];  // re-read: the step may have grown the vector
    if (!alive || e.dead) {
      e.dead = true;
      if (e.handle)
        e.handle.destroy();
      e.handle = {};
      compactPending_ = true;
    }
  }
  // Erasing shifts later entries down, so it waits until no step is in progress.
  if (compactPending_ && running_.empty()) {
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    compactPending_ = false;
  }
}

int RoutineScheduler::Count() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

int RoutineScheduler::CountOf(const Component& owner) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return !e.dead && e.owner == &owner;
  }));
}

}  // namespace eggfall
