// The play field's frame at its busiest: the 50001+ band with Egg Frenzy
// (a tick every 0.08 s) and Bomb Strike (a second trap every tick) running
// together, headless, on the real play-field scene with physics and
// contacts. Reports nanoseconds per frame, objects in flight and heap
// allocations per frame once the pools have grown to their peak.
//
// The same frame again with ten score uploads outstanding to a game server
// that accepts connections and never answers: the web client advances them
// every frame and the frame must not slow down (compare the two lines of one
// run).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/SystemDevice.h"
#include "platform/physics/Physics2D.h"
#include "platform/ui/Pointer.h"
#include "platform/web/WebClient.h"
#include "playfield/Spawner.h"
#include "scene/SceneRefs.h"
#include "server/ServerManager.h"

namespace eggfall {
namespace {

// A TCP port on 127.0.0.1 that takes connections into its backlog and never
// reads or answers them.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = 0;
    socklen_t len = sizeof at;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(fd_, 64) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len) != 0)
      return;
    port_ = ntohs(at.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0)
      close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct PeakField {
  Log log;
  SystemDevice device{log};
  ScriptedPointer pointer;
  Services services;
  GameData data;
  std::unique_ptr<Scene> scene;
  std::vector<GameObject*> inFlight;
  bool drawEvents;

  SilentServer silent;
  CurlWebClient web;

  explicit PeakField(bool withEventDraws, int outstandingRequests = 0)
      : drawEvents(withEventDraws) {
    log.SetEcho(false);
    services.log = &log;
    services.device = &device;
    services.pointer = &pointer;
    services.web = &web;
    scene = std::make_unique<Scene>(services, [this](Scene& sc) {
      SceneRefs refs;
      refs.gameData = &data;
      auto& gm = sc.CreateObject("GameManager").AddComponent<GameManager>();
      gm.gameData = &data;
      auto& server = sc.CreateObject("ServerManager").AddComponent<ServerManager>();
      server.serverUrl = silent.url();
      server.gameIdOnServer = "bench-key";
      BuildPlayfield(sc, refs);
      gm.player = refs.player;
      gm.spawner = refs.spawner;
    });
    scene->AddSystem(std::make_unique<WebSystem>(web));
    scene->Load();
    for (int i = 0; i < outstandingRequests; ++i)
      GameManager::Instance->StartRoutine(
          ServerManager::Instance->UpdateToServer("bench-player-" + std::to_string(i), 1000 + i));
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

// The peak frame while ten uploads wait on a server that never answers.
void BM_PlayfieldPeakFrameTenRequestsOutstanding(benchmark::State& state) {
  PeakField field(true, 10);
  for (int i = 0; i < 1200; ++i)
    field.Frame();
  for (auto _ : state)
    field.Frame();
  state.counters["requests_outstanding"] = field.web.outstanding();
}
BENCHMARK(BM_PlayfieldPeakFrameTenRequestsOutstanding)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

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
