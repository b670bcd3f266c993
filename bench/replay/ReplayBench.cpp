// How many five-minute runs one core replays per second: the game server
// replays every uploaded run to verify its score, so this is its
// verification throughput per core (bench/server/run.sh measures the same
// server's upload rate beside it).
//
// The run is played here first, headless, by the autoplay bot with more
// hearts than a player has (so it lasts), recorded as the game records,
// and ended after 18000 frames (five minutes at 60 frames a second). A
// record file can be given instead: EGGFALL_BENCH_RECORD=FILE.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/record/RunRecorder.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/SystemDevice.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"
#include "scene/Replay.h"

namespace eggfall {
namespace {

constexpr int kFiveMinutes = 5 * 60 * 60;

std::string RecordFiveMinutes() {
  Log log;
  log.SetEcho(false);
  SystemDevice device(log);
  device.SetPersistentDataPath("");
  Settings settings;
  ScriptedPointer finger;
  RunRecorder recorder;
  recorder.SeedLocalSeeds(2026);
  recorder.SetPointerSource(&finger);
  Services services;
  services.log = &log;
  services.device = &device;
  services.settings = &settings;
  services.pointer = &recorder.pointer();
  GameData data = GameData::ProjectDefaults();
  data.maxHealth = 40;
  GameContext context{&data};
  Scene scene(services, [&](Scene& sc) { BuildGameScene(sc, context); });
  scene.Load();
  Autoplay bot(finger);
  UiLayout layout;
  UiInput input;
  auto frame = [&] {
    bot.BeforeFrame(scene);
    finger.BeginFrame();
    recorder.SamplePointer(scene);
    input.Update(recorder.pointer(), layout, scene, device.screenSize());
    scene.RunFrame(recorder.BeginFrame(scene, 1.0f / 60.0f));
  };
  // Menus first (the bot taps PLAY), then the run's five minutes.
  for (int i = 0; i < 60 * 60 && !recorder.recording(); ++i)
    frame();
  for (int i = 0; i < kFiveMinutes && recorder.recording(); ++i)
    frame();
  recorder.OnAppQuit(scene);
  return recorder.lastRun() ? recorder.lastRun()->bytes : std::string();
}

const std::string& Record() {
  static const std::string bytes = [] {
    std::string b;
    if (const char* file = std::getenv("EGGFALL_BENCH_RECORD")) {
      if (auto error = FileSystem::ReadFile(file, b))
        std::fprintf(stderr, "bench_replay: %s\n", error->c_str());
    } else {
      b = RecordFiveMinutes();
    }
    return b;
  }();
  return bytes;
}

void BM_ReplayFiveMinuteRun(benchmark::State& state) {
  const std::string& bytes = Record();
  ReplayResult last;
  for (auto _ : state) {
    last = ReplayRun(bytes);
    if (!last.ok) {
      state.SkipWithError(last.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(last.digest);
  }
  state.counters["runs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frames"] = static_cast<double>(last.frames);
  state.counters["record_bytes"] = static_cast<double>(bytes.size());
  state.counters["score"] = last.score;
  state.SetLabel(last.record.claimedScore == last.score ? "score as claimed" : "SCORE DIFFERS");
}
// One replay at a time: runs per second on one core.
BENCHMARK(BM_ReplayFiveMinuteRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace eggfall

BENCHMARK_MAIN();
