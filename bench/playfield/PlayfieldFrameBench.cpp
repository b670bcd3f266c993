// The play field's frame at its busiest: the 50001+ band with Egg Frenzy
// (a tick every 0.08 s) and Bomb Strike (a second trap every tick) running
// together, headless, on the real play-field scene with physics and
// contacts. Reports nanoseconds per frame, objects in flight and heap
// allocations per frame once the pools have grown to their peak.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics2D.h"
#include "platform/ui/Pointer.h"
#include "platform/core/Scene.h"
#include "platform/device/SystemDevice.h"
#include "playfield/Spawner.h"
#include "scene/SceneRefs.h"

namespace eggfall {
namespace {

struct PeakField {
  Log log;
  SystemDevice device{log};
  ScriptedPointer pointer;
  Services services;
  GameData data;
  std::unique_ptr<Scene> scene;
  std::vector<GameObject*> inFlight;
  bool drawEvents;

  explicit PeakField(bool withEventDraws) : drawEvents(withEventDraws) {
    log.SetEcho(false);
    services.log = &log;
    services.device = &device;
    services.pointer = &pointer;
    scene = std::make_unique<Scene>(services, [this](Scene& sc) {
      SceneRefs refs;
      refs.gameData = &data;
      auto& gm = sc.CreateObject("GameManager").AddComponent<GameManager>();
      gm.gameData = &data;
      BuildPlayfield(sc, refs);
      gm.player = refs.player;
      gm.spawner = refs.spawner;
    });
    scene->Load();
    scene->RunFrame(1.0f / 60);
    Spawner& s = *Spawner::Instance;
    GameManager& gm = *GameManager::Instance;
    s.Seed(7);
    gm.comboMeter = 30;
    gm.currentHealth = 3;
    gm.score = 60000;
    s.DifficultyLevelsUpdate();
    // Both events outlast the measurement.
    s.bombStrikeTime = 1e9f;
    s.frenzyTime = 1e9f;
    // The draw of a further event (every 20 to 50 s) starts a routine and
    // may drop a special egg, which are made fresh; the allocation count
    // is of the spawning path alone.
    if (!drawEvents) {
      s.minEventTimer = 1e9f;
      s.maxEventTimer = 1e9f;
    }
    s.StartEvent(Spawner::BOMB_STRIKE);
    s.StartEvent(Spawner::EGG_FRENZY);
    gm.started = true;
  }
  void Frame() {
    pointer.BeginFrame();
    scene->RunFrame(1.0f / 60);
  }
  int ObjectsInFlight() {
    inFlight.clear();
    scene->FindObjectsWithTag("Obstacle", inFlight);
    return static_cast<int>(inFlight.size());
  }
};

void BM_PlayfieldPeakFrame(benchmark::State& state) {
  PeakField field(true);
  for (int i = 0; i < 1200; ++i)
    field.Frame();  // pools and waits reach their peak

  long frames = 0;
  long flightSum = 0;
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) {
    field.Frame();
    ++frames;
    state.PauseTiming();
    flightSum += field.ObjectsInFlight();
    state.ResumeTiming();
  }
  const std::size_t allocations = bench::AllocationCount() - before;
  // Counting objects in flight pauses the clock but may itself allocate.
  state.counters["objects_in_flight"] = frames ? static_cast<double>(flightSum) / frames : 0;
  state.counters["bodies"] = field.scene->GetSystem<PhysicsSystem>()->bodyCount();
  state.counters["egg_pool_made"] = Spawner::Instance->eggPool.made();
  state.counters["trap_pool_made"] = Spawner::Instance->trapPool.made();
  (void)allocations;
}
BENCHMARK(BM_PlayfieldPeakFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same frames without pauses, to count steady-state allocations alone.
void BM_PlayfieldPeakAllocations(benchmark::State& state) {
  PeakField field(false);
  for (int i = 0; i < 1200; ++i)
    field.Frame();
  long frames = 0;
  const std::size_t before = bench::AllocationCount();
  for (auto _ : state) {
    field.Frame();
    ++frames;
  }
  const std::size_t allocations = bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
  state.counters["ticks_per_second"] = 1 / Spawner::Instance->spawnTimer;
}
BENCHMARK(BM_PlayfieldPeakAllocations)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace eggfall

BENCHMARK_MAIN();
