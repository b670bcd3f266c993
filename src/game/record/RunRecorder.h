#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "game/record/RunArchive.h"
#include "game/record/RunRecord.h"
#include "platform/core/FrameTime.h"
#include "platform/ui/Pointer.h"

namespace eggfall {

class Scene;

/// Records every run of its thread's scene, so it can be played again
/// exactly (`ReplayRun`), shown in the window, or sent to the game server.
///
/// The loop that runs the scene (headless or window) owns one and makes it
/// `Instance` for as long as it lives; the game manager tells it when a run
/// starts, is paused, resumed, continued after a rewarded ad, lost or left,
/// and when the app quits. The game reads the pointer through `pointer()`:
/// sampled once per frame and kept to the record's steps, so the record
/// holds exactly what the game saw. Each frame also runs with a duration the
/// record can hold (`BeginFrame`).
///
/// A run ends when it is lost for good (the lose screen, or the menu, or a
/// new run: the continue screen can still bring it back until then), left
/// for the menu, or when the app quits; then `SetOnRunRecorded`'s callback
/// gets its record, and the archive folder (when set) keeps it. A lost run's
/// record ends with the frame it was lost in.
class RunRecorder {
 public:
  /// The recorder of this thread's scene, or null: then runs are seeded from
  /// the spawner's own numbers and not recorded. Set by the constructor,
  /// cleared by the destructor.
  static thread_local RunRecorder* Instance;

  RunRecorder();
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  /// Asked once at the start of every run; it must answer at once. A ticket
  /// seeds the run with its seed and its nonce goes into the record; no
  /// source, or std::nullopt: a local seed (an unverified offline run).
  void SetTicketSource(std::function<std::optional<RunTicket>()> source);
  /// Called once when a run ends, with its record and the encoded bytes.
  void SetOnRunRecorded(std::function<void(const RunRecord&, const std::string& bytes)> callback);
  /// Local seeds follow from this seed (a session started with a seed plays
  /// the same runs again); otherwise from the system's entropy.
  void SeedLocalSeeds(std::uint32_t seed) { localSeeds_.seed(seed); }
  /// Keeps the last runs and the best one in this folder; empty: none kept.
  /// Returns what of a folder kept before does not read, for the log.
  std::optional<std::string> SetArchiveFolder(const std::string& folder);

  // ---- the loop's side ----

  /// What the game reads as its pointer: `source`, sampled by `SamplePointer`.
  Pointer& pointer() { return pointer_; }
  void SetPointerSource(const Pointer* source) { pointer_.source = source; }
  /// Once per frame, before the frame's input reaches the screen controls
  /// (after the source pointer's own frame start).
  void SamplePointer(Scene& scene);
  /// Right before `Scene::RunFrame`, with the time the frame measured;
  /// returns the time to run it with: whole 1/240 s, the rounding carried
  /// into the next frame so game time keeps up with the clock.
  float BeginFrame(Scene& scene, float measuredSeconds);

  // ---- the game's side (the game manager) ----

  /// A run starts (before anything of it is set up); returns its seed.
  std::uint32_t OnRunStart(Scene& scene, bool headStart);
  /// Pause, Resume or Continue, before the game manager acts on it.
  void OnRunEvent(Scene& scene, RunEventKind kind);
  /// The run was lost (in the frame its last heart went); `final` when no
  /// continue can follow.
  void OnRunLost(Scene& scene, bool final);
  /// The run was left for the menu.
  void OnRunLeft(Scene& scene);
  /// The app quits (the scene is still whole).
  void OnAppQuit(Scene& scene);
  /// The scene is going away under a run (a reload): the run is dropped,
  /// and the log says so.
  void OnSceneGone(Scene& scene);

  /// True while a run is being recorded.
  bool recording() const { return state_ != State::Idle; }
  /// True while the run is lost with a continue ticket left: the one time
  /// a rewarded ad can carry it on.
  bool awaitingContinue() const { return state_ == State::Lost && !lostForGood_; }
  /// The last run recorded, its bytes and the digest of its final state
  /// (the state a replay of it must end in).
  struct Finished {
    RunRecord record;
    std::string bytes;
    std::string digest;
  };
  const std::optional<Finished>& lastRun() const { return last_; }
  int runsRecorded() const { return runsRecorded_; }

 private:
  class RecordedPointer final : public Pointer {
   public:
    bool held() const override { return held_; }
    Vector2 position() const override { return position_; }
    // Edges come from the source as they are: the screen controls need them
    // on the frame they happen.
    bool pressedThisFrame() const override { return source && source->pressedThisFrame(); }
    bool releasedThisFrame() const override { return source && source->releasedThisFrame(); }

    const Pointer* source = nullptr;
    bool held_ = false;
    Vector2 position_{};
  };
  enum class State { Idle, Live, Lost };

  RunEventPhase PhaseNow(const Scene& scene) const;
  /// The state digest after the last recorded frame, taken before anything
  /// between frames changes it.
  void SnapshotIfStale(const Scene& scene);
  void TakeLossSnapshot(const Scene& scene);
  void Finish(Scene& scene);
  void Drop(Scene& scene, const char* why);

  RecordedPointer pointer_;
  RunFrame sample_;
  double carry_ = 0;
  FrameTime clockBefore_;
  std::mt19937 localSeeds_{std::random_device{}()};
  std::function<std::optional<RunTicket>()> ticketSource_;
  std::function<void(const RunRecord&, const std::string&)> onRecorded_;
  RunArchive archive_;

  State state_ = State::Idle;
  RunRecord record_;
  // The recorded frames' times added up.
  std::int64_t ticks_ = 0;
  // The digest of the state after `snapshotFrames_` recorded frames.
  std::string digest_;
  std::int64_t snapshotFrames_ = -1;
  std::int32_t snapshotScore_ = 0;
  // A lost run: the frames up to its loss and the state then.
  std::size_t lostFrames_ = 0;
  bool lossSnapshotDue_ = false;
  bool lostForGood_ = false;
  std::string lostDigest_;
  std::int32_t lostScore_ = 0;
  std::optional<Finished> last_;
  int runsRecorded_ = 0;
};

}  // namespace eggfall
