#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/record/RunRecorder.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"
#include "support/TestWorld.h"

namespace eggfall::test {

/// The game as the runner plays it, recorded: the bot (or a scripted
/// finger) before each frame, the recorder's pointer sample, the taps, the
/// recorder's frame time, the frame.
struct RecordedSession {
  TestWorld world;
  RunRecorder recorder;
  GameData data = GameData::ProjectDefaults();
  GameContext context{&data};
  std::unique_ptr<Scene> scene;
  Autoplay bot{world.pointer};
  UiLayout layout;
  UiInput input;
  std::vector<RunRecorder::Finished> runs;

  explicit RecordedSession(std::uint32_t seed) {
    recorder.SeedLocalSeeds(seed);
    recorder.SetPointerSource(&world.pointer);
    world.services.pointer = &recorder.pointer();
    recorder.SetOnRunRecorded(
        [this](const RunRecord&, const std::string&) { runs.push_back(*recorder.lastRun()); });
    scene = world.MakeScene([this](Scene& sc) { BuildGameScene(sc, context); });
  }

  /// Plays until `count` runs are recorded or `maxFrames` ran; `finger`
  /// (if set) replaces the bot's steering during live play.
  void Play(std::size_t count, int maxFrames, std::function<float(int)> frameTime = {},
            std::function<void(int)> finger = {}) {
    for (int i = 0; i < maxFrames && runs.size() < count; ++i) {
      const bool live = GameManager::Instance && GameManager::Instance->started;
      if (finger && live)
        finger(i);
      else
        bot.BeforeFrame(*scene);
      world.pointer.BeginFrame();
      recorder.SamplePointer(*scene);
      input.Update(recorder.pointer(), layout, *scene, world.device.screenSize());
      scene->RunFrame(recorder.BeginFrame(*scene, frameTime ? frameTime(i) : 1.0f / 60.0f));
    }
  }
};

}  // namespace eggfall::test
