// The desktop frame at the play field's busiest (the 50001+ band with Egg
// Frenzy and Bomb Strike running together) on the whole game scene, drawn
// in the real window with the frost pass on, against an empty SFML frame
// (clear and display) measured in the same run. Needs a display: run it
// under xvfb-run -a. Reports microseconds per frame and "ratio", the peak
// frame's time over the empty frame's, and "draw_calls", the draw calls the
// peak frame makes for the world and the UI. The machine may be shared, so
// beside the wall-clock ratio it prints "cpu_ratio": the same two frames'
// process CPU time, all threads (the software rasteriser's workers
// included), which other load on the machine disturbs less. The peak frame
// runs at two window widths: 540 (the game's window, as large as the screen
// allows) and 135, a sixteenth of the pixels, which shows how much of each
// frame is the rasteriser filling pixels; "frost_share" is the part of the
// picture the frost shader ran over. The same frame without frost (as for
// most of a run, the world drawn straight into the window) runs beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/SystemDevice.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteList.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/DesktopBackend.h"
#include "platform/render/desktop/FrostPass.h"
#include "playfield/FrostEffect.h"
#include "playfield/Spawner.h"
#include "scene/SceneRefs.h"

namespace eggfall {
namespace {

// CPU seconds used by every thread of this process so far.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall-clock and process CPU seconds per frame.
struct FrameCost {
  double wall = 0;
  double cpu = 0;
};

struct Desktop {
  Log log;
  SystemDevice device{log};
  AssetRegistry assets{std::string(EGGFALL_SOURCE_DIR) + "/assets", log, false};
  DesktopBackend backend{log, device, assets};
  RecordingAudioOutput audio;
  Services services;
  GameData data = GameData::ProjectDefaults();
  std::unique_ptr<Scene> scene;
  bool open = false;

  // The frost amount each frame: 0.3 as during Frozen Eggs, or 0 for none.
  float frostAmount = 0.3f;

  explicit Desktop(unsigned width = 540, bool frost = true) : frostAmount(frost ? 0.3f : 0) {
    log.SetEcho(false);
    DesktopBackend::Options options;
    options.width = width;
    options.height = width * 16 / 9;
    options.frostAlwaysOn = frost;
    options.frost = [](const Scene& s, FrostSettings& out) {
      const Camera* camera = Camera::Main(s);
      const FrostEffect* f = camera ? camera->gameObject().GetComponent<FrostEffect>() : nullptr;
      if (!f)
        return false;
      out.blendAmount = f->BlendAmount();
      return true;
    };
    open = backend.Open(options);
    if (!open)
      return;
    services.log = &log;
    services.device = &device;
    services.pointer = &backend.pointer();
    services.audio = &audio;
    services.textLayout = backend.textLayout();
    scene = std::make_unique<Scene>(services, [this](Scene& sc) {
      SceneRefs refs;
      refs.gameData = &data;
      BuildGameFlow(sc, refs);
      refs.saveManager->isActive = false;
      BuildScreens(sc, refs);
      BuildPlayfield(sc, refs);
      WireScene(sc, refs);
    });
    scene->Load();
    scene->RunFrame(1.0f / 60);
    GameManager& gm = *GameManager::Instance;
    gm.StartGame();
    for (int i = 0; i < 200; ++i)
      scene->RunFrame(1.0f / 60);  // past the start countdown
    Spawner& s = *Spawner::Instance;
    s.Seed(7);
    gm.comboMeter = 30;
    gm.comboCounter = 30;
    gm.score = 60000;
    gm.currentHealth = 1000000;  // the run never ends during the measurement
    s.DifficultyLevelsUpdate();
    s.bombStrikeTime = 1e9f;
    s.frenzyTime = 1e9f;
    s.StartEvent(Spawner::BOMB_STRIKE);
    s.StartEvent(Spawner::EGG_FRENZY);
    gm.started = true;
    for (int i = 0; i < 240; ++i)
      Frame();  // the field fills up
  }
  void Frame() {
    scene->RunFrame(1.0f / 60);
    if (auto* frost = Camera::Main(*scene)->gameObject().GetComponent<FrostEffect>())
      frost->FrostAmount = frostAmount;
    backend.Render(*scene);
  }
  FrameCost EmptyFrameCost(int frames) {
    const double cpu = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
      backend.PresentEmpty();
    return {
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames,
        (ProcessCpuSeconds() - cpu) / frames};
  }
};

void BM_DesktopEmptyFrame(benchmark::State& state) {
  Desktop d;
  if (!d.open) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  for (auto _ : state)
    d.backend.PresentEmpty();
}
BENCHMARK(BM_DesktopEmptyFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void PeakFrame(benchmark::State& state, bool frost) {
  Desktop d(static_cast<unsigned>(state.range(0)), frost);
  if (!d.open) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  const FrameCost emptyBefore = d.EmptyFrameCost(300);
  std::int64_t frames = 0;
  const double cpuStart = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    d.Frame();
    ++frames;
  }
  const double peak =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  const double peakCpu = (ProcessCpuSeconds() - cpuStart) / frames;
  const FrameCost emptyAfter = d.EmptyFrameCost(300);
  const double empty = (emptyBefore.wall + emptyAfter.wall) / 2;
  const double emptyCpu = (emptyBefore.cpu + emptyAfter.cpu) / 2;
  std::vector<GameObject*> falling;
  d.scene->FindObjectsWithTag("Obstacle", falling);
  state.counters["empty_us"] = empty * 1e6;
  state.counters["ratio"] = peak / empty;
  state.counters["cpu_ratio"] = emptyCpu > 0 ? peakCpu / emptyCpu : 0;
  state.counters["draw_calls"] = d.backend.drawCalls();
  state.counters["pixels"] = d.backend.gameSize().x * d.backend.gameSize().y;
  state.counters["frost_share"] = d.backend.frostShare();
  const SpriteList* sprites = SpriteList::Of(*d.scene);
  state.counters["sprites"] = sprites ? static_cast<double>(sprites->size()) : 0;
  state.counters["in_flight"] = static_cast<double>(falling.size());
}

void BM_DesktopPeakFrameWithFrost(benchmark::State& state) {
  PeakFrame(state, true);
}
BENCHMARK(BM_DesktopPeakFrameWithFrost)
    ->Arg(540)
    ->Arg(135)
    ->ArgName("width")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

// The same frame with no frost on screen, as for most of a run: the world
// goes straight into the window.
void BM_DesktopPeakFrameNoFrost(benchmark::State& state) {
  PeakFrame(state, false);
}
BENCHMARK(BM_DesktopPeakFrameNoFrost)
    ->Arg(540)
    ->ArgName("width")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

}  // namespace
}  // namespace eggfall

BENCHMARK_MAIN();
