#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/GameData.h"
#include "game/record/RunRecord.h"
#include "game/record/RunRecorder.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/core/Services.h"
#include "platform/device/SystemDevice.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Pointer.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"
#include "scene/PlayMeasures.h"
#include "scene/Replay.h"

namespace eggfall {

class AudioOutput;
class Log;
class Scene;
class Spawner;
class TextLayout;

/// Plays one record on a scene of its own: the recorded pointer and frame
/// times go in frame by frame, and each outside event comes in at the point
/// of its frame where the live game got it. The run goes through the same
/// recorder as a live run, so it starts from the same seed and clock.
///
/// Headless by itself (`ReplayRun`); a window shows it by driving the same
/// steps from its own frame loop, with its text layout and sound output.
class ReplayPlayer {
 public:
  /// `textLayout` and `audio` may be null: font-free labels, no sound.
  ReplayPlayer(const RunRecord& record, Log& log, const TextLayout* textLayout, AudioOutput* audio);
  ~ReplayPlayer();
  ReplayPlayer(const ReplayPlayer&) = delete;
  ReplayPlayer& operator=(const ReplayPlayer&) = delete;

  Scene& scene() { return *scene_; }
  bool done() const { return next_ >= record_.frames.size() || !refusal_.empty(); }
  /// Why the record asks for something the game never gives (empty: it
  /// does not): it is replayed no further.
  const std::string& refusal() const { return refusal_; }
  std::size_t frames() const { return record_.frames.size(); }

  /// One frame with nothing in it, so every component has had its first
  /// frame, then the clock and the catcher where the run found them.
  bool Warmup();
  /// Before frame `next_`: what the bot would do, the recorded pointer, and
  /// the events that came before the frame's step.
  void BeforeFrame();
  /// The recorded frame time, through the recorder as in the live game.
  float FrameTime();
  void AfterFrame();

  ReplayResult Result();

 private:
  class EventSystem;

  static Routine RoutineEvents(ReplayPlayer* player);
  void Apply(RunEventPhase phase);
  void CheckStart(const Spawner& spawner);
  bool Possible(const RunEvent& e);
  static void Play(RunEventKind kind);
  void CheckBot(const RunFrame& f);

  const RunRecord& record_;
  SystemDevice device_;
  Settings settings_;
  RecordingAudioOutput silent_;
  ScriptedPointer finger_;
  RunRecorder recorder_;
  Services services_;
  GameData data_ = GameData::ProjectDefaults();
  GameContext context_{&data_};
  std::unique_ptr<Scene> scene_;
  std::size_t next_ = 0;
  std::int64_t current_ = -1;
  std::size_t nextEvent_ = 0;
  ScriptedPointer botFinger_;
  Autoplay bot_{botFinger_};
  std::int64_t botFrames_ = 0;
  bool botDiffers_ = false;
  PlayMeasures measures_;
  bool paused_ = false;
  std::string refusal_;
};

}  // namespace eggfall
