#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/WaitCondition.h"

namespace eggfall {

/// A resumable routine: a C++20 coroutine returning `Routine`, started on a
/// component with `Component::StartRoutine`. Inside it, wait with
///   co_await NextFrame{};         // the next frame
///   co_await GameSeconds{1.5};    // game time
///   co_await RealSeconds{1.5};    // real time
///   co_await someWaitCondition;   // a polled condition (web request, pooled wait...)
/// The routine's body runs on the main thread; its first step runs inside
/// `StartRoutine`, later steps in the frame's routine pass after the per-frame
/// calls. It ends by returning, or when its component's object is deactivated
/// or destroyed, or when its component stops it.
class Routine {
 public:
  enum class WaitKind : std::uint8_t { None, NextFrame, GameTime, RealTime, Condition };

  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double waitUntil = 0;
    WaitCondition* condition = nullptr;
    const FrameTime* time = nullptr;  // set by the scheduler before the first step
    std::exception_ptr failure;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }

    struct Suspend {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Suspend await_transform(NextFrame) {
      waitKind = WaitKind::NextFrame;
      return {};
    }
    Suspend await_transform(GameSeconds s) {
      waitKind = WaitKind::GameTime;
      waitUntil = time->time + s.seconds;
      return {};
    }
    Suspend await_transform(RealSeconds s) {
      waitKind = WaitKind::RealTime;
      waitUntil = time->realtimeSinceStartup + s.seconds;
      return {};
    }
    Suspend await_transform(WaitCondition& c) {
      waitKind = WaitKind::Condition;
      condition = &c;
      c.Begin(*time);
      return {};
    }
    Suspend await_transform(WaitCondition&& c) { return await_transform(c); }
    Suspend await_transform(WaitCondition* c) { return await_transform(*c); }

    /// True while the current wait still holds.
    bool Waiting(const FrameTime& now) {
      switch (waitKind) {
        case WaitKind::None:
          return false;
        case WaitKind::NextFrame:
          return false;
        case WaitKind::GameTime:
          return now.time < waitUntil;
        case WaitKind::RealTime:
          return now.realtimeSinceStartup < waitUntil;
        case WaitKind::Condition:
          return condition->KeepWaiting(now);
      }
      return false;
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(handle_); }
  /// Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_)
      handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Names a started routine so its component can stop it. 0 names none.
struct RoutineId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(RoutineId, RoutineId) = default;
};

}  // namespace eggfall
