// The engine's own cost of a frame: 200 live components with a per-frame
// call and 50 routines waiting on game time, pooled waits and the next frame.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "platform/core/BetterWaitForSeconds.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/SystemDevice.h"

namespace eggfall {
namespace {

class Busy final : public ComponentBase<Busy> {
 public:
  float acc = 0;

 private:
  // The growing sum gives the transform a new position on each frame with a non-zero step, so the
  // write is a real change.
  void OnFrame() override {
    acc += time().deltaTime;
    gameObject().transform().SetLocalPosition({acc, 0, 0});
  }
};

class Ticking final : public ComponentBase<Ticking> {
 public:
  // Like the other two routines here, it loops without an end, so the number waiting doesn't
  // shrink during the measurement.
  Routine Pooled(float s) {
    for (;;)
      co_await BetterWaitForSeconds::Wait(s);
  }
  Routine Plain(double s) {
    for (;;)
      co_await GameSeconds{s};
  }
  Routine EveryFrame() {
    for (;;)
      co_await NextFrame{};
  }
};

void BM_EngineFrame(benchmark::State& state) {
  Log log;
  log.SetEcho(false);
  SystemDevice device(log);
  Services services;
  services.log = &log;
  services.device = &device;
  Scene scene(services, [](Scene& s) {
    for (int i = 0; i < 200; ++i)
      s.CreateObject("Busy").AddComponent<Busy>();
    s.CreateObject("Ticking").AddComponent<Ticking>();
  });
  scene.Load();
  auto* t = scene.FindComponent<Ticking>();
  for (int i = 0; i < 50; ++i) {
    // Splits the 50 into 17 pooled, 17 plain and 16 next-frame routines. The waits differ with i,
    // from 0.05 s at i = 0 to 0.54 s at i = 49, which spreads the wake-ups over frames.
    switch (i % 3) {
      case 0:
        t->StartRoutine(t->Pooled(0.05f + 0.01f * i));
        break;
      case 1:
        t->StartRoutine(t->Plain(0.05 + 0.01 * i));
        break;
      default:
        t->StartRoutine(t->EveryFrame());
        break;
    }
  }
  // 600 steps are 10 s of game time, many times the longest wait of 0.54 s.
  for (int i = 0; i < 600; ++i)
    scene.RunFrame(1.0f / 60);  // warm the pools

  const std::size_t before = bench::AllocationCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    scene.RunFrame(1.0f / 60);
    ++frames;
  }
  // Read before the counters are filled in, since adding entries to that map allocates too.
  const std::size_t allocations = bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
  // The 200 Busy and the one Ticking.
  state.counters["components"] = 201;
  state.counters["routines"] = scene.routines().Count();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace eggfall

BENCHMARK_MAIN();
