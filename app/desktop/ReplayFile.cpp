/*
 * Replays a recorded run from a file, either without a window, printing the result, or in a window
 * at the recorded pace. The headless path gives the raw bytes to ReplayRun; the window path
 * decodes them first and steps a ReplayPlayer from two window hooks. The hooks share a flag that
 * says whether a replayed frame still has to be finished. Unreadable or refused files and failed
 * setup return 2.
 */
#include "desktop/ReplayFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/record/RunRecord.h"
#include "platform/audio/desktop/SfmlAudioOutput.h"
#include "platform/core/Log.h"
#include "platform/device/SystemDevice.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/DesktopBackend.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Settings.h"
#include "scene/Replay.h"
#include "scene/ReplayPlayer.h"

namespace eggfall {

namespace {
// A record file larger than this is not one of ours.
constexpr std::size_t kMaxRecordFile = 16u << 20;
}  // namespace

int ReplayFile(const RunOptions& options) {
  std::string bytes;
  if (auto error = FileSystem::ReadFile(options.replayFile, bytes, kMaxRecordFile)) {
    std::fprintf(stderr, "eggfall: %s\n", error->c_str());
    return 2;
  }
  if (options.headless) {
    const ReplayResult r = ReplayRun(bytes);
    if (!r.ok) {
      std::fprintf(stderr, "eggfall: %s: %s\n", options.replayFile.c_str(), r.error.c_str());
      return 2;
    }
    std::printf("score %d\ndigest %s\nframes %lld\nseed %u\n%s%s\n", r.score, r.digest.c_str(),
                static_cast<long long>(r.frames), r.record.seed,
                r.record.nonce.empty() ? "offline" : "nonce ",
                r.record.nonce.empty() ? "" : r.record.nonce.c_str());
    // A claimed score that differs is only noted: a claim of 120 against a replayed 100 prints the
    // remark and still returns 0.
    std::printf("claimed %d%s\n", r.record.claimedScore,
                r.record.claimedScore == r.score ? "" : " (differs from the replay)");
    std::printf("bot %s\n", r.botRun ? "yes" : "no");
    return 0;
  }

  RunRecord record;
  if (auto error = DecodeRunRecord(bytes, record)) {
    std::fprintf(stderr, "eggfall: %s: %s\n", options.replayFile.c_str(), error->c_str());
    return 2;
  }
  if (!DesktopBackend::DisplayAvailable()) {
    std::fputs("eggfall: no display; use --headless\n", stderr);
    return 2;
  }
  Log log;
  Settings settings;
  if (!options.settingsFile.empty())
    if (auto error = settings.LoadFile(options.settingsFile)) {
      std::fprintf(stderr, "eggfall: %s\n", error->c_str());
      return 2;
    }
  settings.ApplyEnvironment();
  SystemDevice windowDevice(log);
  AssetRegistry assets(settings.assetsDir, log, AssetRegistry::DefaultStrict());
  DesktopBackend desktop(log, windowDevice, assets);
  DesktopBackend::Options window;
  window.screenshotPath = options.screenshot;
  // The run, then a few seconds on how it ended.
  constexpr std::int64_t kHoldFrames = 180;
  // A record of 600 frames runs the window for 780. Any count from 0 up given in the options
  // replaces this sum.
  window.frames = options.frames >= 0
                      ? options.frames
                      : static_cast<std::int64_t>(record.frames.size()) + kHoldFrames;
  if (!desktop.Open(window))
    return 2;
  // The replayed scene runs on stand-ins (no data folder, no server), which
  // it would report at every start: its log stays quiet.
  Log sceneLog;
  sceneLog.SetEcho(false);
  // Made after the window has opened, since it borrows its text layout. Without a sound device it
  // gets a null audio output.
  ReplayPlayer player(record, sceneLog, desktop.textLayout(),
                      SfmlAudioOutput::DeviceAvailable() ? &desktop.audio() : nullptr);
  if (!player.Warmup()) {
    std::fputs("eggfall: the game scene could not be made\n", stderr);
    return 2;
  }
  bool inRun = false, reported = false;
  desktop.SetBeforeFrame([&](Scene&) {
    // Finishes the frame played last time round. This comes before the done check, so the final
    // recorded frame is counted before the result is read.
    if (inRun) {
      player.AfterFrame();
      inRun = false;
    }
    if (!player.done()) {
      player.BeforeFrame();
    } else if (!reported) {
      // Set once, so the frames held after the end do not log the result again.
      reported = true;
      const ReplayResult r = player.Result();
      if (!player.refusal().empty())
        log.Warning("Replay stopped => impossible run: " + player.refusal());
      else
        log.Info("Replay => score " + std::to_string(r.score) + ", " + std::to_string(r.frames) +
                 " frames, state " + r.digest);
    }
  });
  // The window shows the run at the pace it was played; the game's own
  // screen stays the record's size (the window scales the picture).
  desktop.SetFrameTime([&](Scene&, float) {
    // Zero time freezes the scene on its ending, and leaving the flag unset keeps AfterFrame from
    // running for these held frames.
    if (player.done())
      return 0.0f;
    inRun = true;
    return player.FrameTime();
  });
  desktop.Run(player.scene());
  return 0;
}

}  // namespace eggfall
