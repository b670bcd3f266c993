// How many runs one core verifies per second: the game server replays every
// uploaded run (the same call, `ReplayRun`, with the same checks) before its
// score may count, so this is its verification throughput per core
// (bench/server/run.sh measures the same server's upload rate beside it).
//
// The run is played here first, headless, by the autoplay bot as a player
// starts one (the game's hearts and tickets: a record the server takes),
// on a few seeds; the longest run is kept. A replay costs its frames, so the
// figure is also given for five-minute runs (18000 frames at 60 a second),
// scaled by frames. A record file can be given instead:
// EGGFALL_BENCH_RECORD=FILE.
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

constexpr double kFiveMinuteFrames = 5 * 60 * 60;
// Seeds tried for the built-in record, and the frames each may take.
constexpr std::uint32_t kSeeds = 6;
constexpr int kMostFrames = 10 * 60 * 60;

std::string RecordOneRun(std::uint32_t seed) {
  Log log;
  log.SetEcho(false);
  SystemDevice device(log);
  device.SetPersistentDataPath("");
  Settings settings;
  ScriptedPointer finger;
  RunRecorder recorder;
  recorder.SeedLocalSeeds(seed);
  recorder.SetPointerSource(&finger);
  Services services;
  services.log = &log;
  services.device = &device;
  services.settings = &settings;
  services.pointer = &recorder.pointer();
  GameData data = GameData::ProjectDefaults();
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
  // Menus first (the bot taps PLAY), then the run until it is over.
  for (int i = 0; i < 60 * 60 && !recorder.recording(); ++i)
    frame();
  for (int i = 0; i < kMostFrames && recorder.runsRecorded() == 0; ++i)
    frame();
  recorder.OnAppQuit(scene);
  return recorder.lastRun() ? recorder.lastRun()->bytes : std::string();
}

std::string RecordLongestRun() {
  std::string longest;
  std::size_t frames = 0;
  for (std::uint32_t seed = 2026; seed < 2026 + kSeeds; ++seed) {
    std::string bytes = RecordOneRun(seed);
    RunRecord record;
    if (!bytes.empty() && !DecodeRunRecord(bytes, record) && record.frames.size() > frames) {
      frames = record.frames.size();
      longest = std::move(bytes);
    }
  }
  return longest;
}

const std::string& Record() {
  static const std::string bytes = [] {
    std::string b;
    if (const char* file = std::getenv("EGGFALL_BENCH_RECORD")) {
      if (auto error = FileSystem::ReadFile(file, b))
        std::fprintf(stderr, "bench_replay: %s\n", error->c_str());
    } else {
      b = RecordLongestRun();
    }
    return b;
  }();
  return bytes;
}

void BM_VerifyRun(benchmark::State& state) {
  const std::string& bytes = Record();
  if (bytes.empty()) {
    state.SkipWithError("no record: the bot recorded no run");
    return;
  }
  ReplayResult last;
  for (auto _ : state) {
    last = ReplayRun(bytes);
    if (!last.ok) {
      state.SkipWithError(last.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(last.digest);
  }
  // One replay at a time on one thread: per second of it is per core.
  const double runs = static_cast<double>(state.iterations());
  state.counters["runs_per_s_per_core"] = benchmark::Counter(runs, benchmark::Counter::kIsRate);
  state.counters["five_min_runs_per_s_per_core"] = benchmark::Counter(
      runs * static_cast<double>(last.frames) / kFiveMinuteFrames, benchmark::Counter::kIsRate);
  state.counters["frames"] = static_cast<double>(last.frames);
  state.counters["record_bytes"] = static_cast<double>(bytes.size());
  state.counters["score"] = last.score;
  state.SetLabel(last.record.claimedScore == last.score ? "score as claimed" : "SCORE DIFFERS");
}
BENCHMARK(BM_VerifyRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace eggfall

BENCHMARK_MAIN();
