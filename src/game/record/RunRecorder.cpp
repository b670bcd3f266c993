/*
 * Turns a running game into a replayable record. For each frame the loop calls SamplePointer and
 * then BeginFrame, which fill one shared sample; BeginFrame appends it while a run is live or
 * lost, so a frame is in the record before the scene runs it. The game manager's calls add events
 * and move the state between idle, live and lost. Finish pairs the trimmed record with a digest of
 * the play field, encodes it, archives it and passes it to the callback, while Drop throws the run
 * away.
 */
#include "game/record/RunRecorder.h"

#include <cmath>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/record/RunLimits.h"
#include "game/record/RunState.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"

namespace eggfall {

thread_local RunRecorder* RunRecorder::Instance = nullptr;

namespace {
bool Up(const GameObject* o) {
  return o && o->activeInHierarchy();
}
}  // namespace

RunRecorder::RunRecorder() {
  if (!Instance)
    Instance = this;
}

RunRecorder::~RunRecorder() {
  if (Instance == this)
    Instance = nullptr;
}

void RunRecorder::SetTicketSource(std::function<std::optional<RunTicket>()> source) {
  ticketSource_ = std::move(source);
}

void RunRecorder::SetOnRunRecorded(
    std::function<void(const RunRecord&, const std::string& bytes)> callback) {
  onRecorded_ = std::move(callback);
}

std::optional<std::string> RunRecorder::SetArchiveFolder(const std::string& folder) {
  return archive_.SetFolder(folder);
}

RunEventPhase RunRecorder::PhaseNow(const Scene& scene) const {
  switch (scene.stage()) {
    case Scene::FrameStage::None:
      return RunEventPhase::BeforeFrame;
    case Scene::FrameStage::FirstFrame:
    case Scene::FrameStage::Systems:
    case Scene::FrameStage::Frame:
      return RunEventPhase::InFrame;
    default:
      return RunEventPhase::InRoutines;
  }
}

void RunRecorder::SamplePointer(Scene& scene) {
  // A loss is settled here, before the next frame is sampled. With a continue still open the run
  // stays lost, and BeginFrame goes on recording frames until the lose screen or the menu shows.
  if (state_ == State::Lost) {
    TakeLossSnapshot(scene);
    // Lost for good, or the player moved on from the continue screen.
    const UI_Manager* ui = UI_Manager::Instance;
    if (state_ == State::Lost && (lostForGood_ || (ui && (Up(ui->loseUI) || Up(ui->mainUI)))))
      Finish(scene);
  }
  const Pointer* source = pointer_.source;
  pointer_.held_ = source && source->held();
  if (source) {
    const Vector2 p = source->position();
    // The game is given the position rebuilt from the stored steps, not the source's own, so a
    // replay reads the same number: 100.3 pixels become 802 steps, and the game sees 100.25.
    // Without a source the last position stays and the pointer counts as up.
    sample_.x = PixelsToPointerSteps(p.x);
    sample_.y = PixelsToPointerSteps(p.y);
    pointer_.position_ = {static_cast<float>(sample_.x) / kPointerStepsPerPixel,
                          static_cast<float>(sample_.y) / kPointerStepsPerPixel};
  }
  sample_.down = pointer_.held_;
}

float RunRecorder::BeginFrame(Scene& scene, float measuredSeconds) {
  double wanted = std::isfinite(measuredSeconds) && measuredSeconds > 0 ? measuredSeconds : 0.0;
  wanted += carry_;
  // Two frames of 0.015 s are 3.6 ticks each: the first plays as 4 and carries -0.4 tick, so the
  // second comes to 3.2 and plays as 3.
  double ticks = std::round(wanted * kFrameTicksPerSecond);
  if (ticks < kShortestFrameTicks || ticks > kLongestFrameTicks) {
    // A frame quicker than the game's fastest or a stall longer than its
    // longest step plays as that bound, and the difference is not made up
    // later: the server takes no frame outside them.
    ticks = ticks < kShortestFrameTicks ? kShortestFrameTicks : kLongestFrameTicks;
    carry_ = 0;
  } else {
    carry_ = wanted - ticks / kFrameTicksPerSecond;
  }
  sample_.ticks = static_cast<std::uint16_t>(ticks);
  clockBefore_ = scene.time();
  if (state_ != State::Idle) {
    // A lost run at the limit can still be kept, because Finish cuts it back to the frame of its
    // loss; a live run would lack its end, so it is dropped. The frame itself plays either way.
    if (record_.frames.size() >= static_cast<std::size_t>(kMaxRunFrames) ||
        ticks_ + sample_.ticks > kMaxRunTicks) {
      if (state_ == State::Lost)
        Finish(scene);
      else
        Drop(scene, "it ran longer than a record can hold");
    } else {
      record_.frames.push_back(sample_);
      ticks_ += sample_.ticks;
    }
  }
  return sample_.seconds();
}

std::uint32_t RunRecorder::OnRunStart(Scene& scene, bool headStart) {
  if (state_ != State::Idle) {
    SnapshotIfStale(scene);
    Finish(scene);
  }
  std::optional<RunTicket> ticket;
  if (ticketSource_)
    ticket = ticketSource_();
  record_ = RunRecord{};
  record_.seed = ticket ? ticket->seed : static_cast<std::uint32_t>(localSeeds_());
  if (ticket)
    record_.nonce = ticket->nonce;

  RunStart& start = record_.start;
  if (const Device* device = scene.services().device) {
    const Vector2 size = device->screenSize();
    start.screenWidth = static_cast<std::uint16_t>(std::lround(std::fmax(1, size.x)));
    start.screenHeight = static_cast<std::uint16_t>(std::lround(std::fmax(1, size.y)));
  }
  const GameManager* gm = GameManager::Instance;
  if (gm && gm->gameData) {
    start.maxHealth = gm->gameData->maxHealth;
    start.continueTickets = gm->gameData->continueTicket;
  }
  if (gm && gm->player) {
    const Vector3 p = gm->player->transform().position();
    start.catcherX = p.x;
    start.catcherY = p.y;
    const Vector3 s = gm->player->transform().localScale();
    start.catcherScaleX = s.x;
    start.catcherScaleY = s.y;
  }
  if (const Spawner* spawner = Spawner::Instance)
    start.trapSpawnChance = spawner->trapSpawnChance();
  const RunEventPhase phase = PhaseNow(scene);
  // Begun inside a frame, the run owns that frame from its start: it is the
  // run's first, played from the clock before it.
  const FrameTime& clock = phase == RunEventPhase::BeforeFrame ? scene.time() : clockBefore_;
  start.time = clock.time;
  start.realtime = clock.realtimeSinceStartup;
  start.frameCount = clock.frameCount;
  ticks_ = 0;
  if (phase != RunEventPhase::BeforeFrame) {
    // BeginFrame ran before this record existed, so its sample is added here; the start event's
    // frame 0 then names the frame now running.
    record_.frames.push_back(sample_);
    ticks_ = sample_.ticks;
  }
  record_.events.push_back({0, headStart ? RunEventKind::HeadStart : RunEventKind::Start, phase});
  state_ = State::Live;
  // No frame count equals -1, so a digest left from the run before cannot pass for this run's,
  // even at the same length.
  snapshotFrames_ = -1;
  lossSnapshotDue_ = false;
  lostForGood_ = false;
  return record_.seed;
}

void RunRecorder::OnRunEvent(Scene& scene, RunEventKind kind) {
  if (state_ == State::Idle)
    return;
  const RunEventPhase phase = PhaseNow(scene);
  if (phase == RunEventPhase::BeforeFrame)
    SnapshotIfStale(scene);
  // The frames played while the run was lost stay in the record, since the wait is now part of the
  // run.
  if (kind == RunEventKind::Continue && state_ == State::Lost) {
    state_ = State::Live;
    lossSnapshotDue_ = false;
  }
  const std::size_t frames = record_.frames.size();
  // Before a frame the event belongs to the one about to be added, inside it to the one BeginFrame
  // already added: with 10 frames recorded, that is index 10 or 9.
  const std::size_t at = phase == RunEventPhase::BeforeFrame || frames == 0 ? frames : frames - 1;
  if (record_.events.size() >= static_cast<std::size_t>(kMaxRunEvents)) {
    Drop(scene, "it holds more outside events than a record can");
    return;
  }
  record_.events.push_back({static_cast<std::uint32_t>(at), kind, phase});
}

void RunRecorder::OnRunLost(Scene& scene, bool final) {
  if (state_ == State::Idle)
    return;
  state_ = State::Lost;
  lostForGood_ = final;
  // A loss inside a frame counts that frame, which BeginFrame has already added. Its digest has to
  // wait, because the rest of the frame can still change the play field.
  lostFrames_ = record_.frames.size();
  if (PhaseNow(scene) == RunEventPhase::BeforeFrame) {
    // Not from a contact: the state now is the state after the last frame.
    lostDigest_ = RunStateDigest(scene);
    lostScore_ = GameManager::Instance ? GameManager::Instance->score : 0;
    lossSnapshotDue_ = false;
  } else {
    lossSnapshotDue_ = true;
  }
}

void RunRecorder::OnRunLeft(Scene& scene) {
  if (state_ == State::Idle)
    return;
  SnapshotIfStale(scene);
  Finish(scene);
}

void RunRecorder::OnAppQuit(Scene& scene) {
  if (state_ == State::Idle)
    return;
  SnapshotIfStale(scene);
  Finish(scene);
  archive_.Flush();
}

void RunRecorder::OnSceneGone(Scene& scene) {
  if (state_ == State::Idle)
    return;
  // The run's objects go with the scene: there is no state left to end its
  // record with, so nothing of it is kept, and the log says why.
  Drop(scene, "the game scene was reloaded or closed during it");
}

void RunRecorder::TakeLossSnapshot(const Scene& scene) {
  // The frame a run was lost in has ended: the state now is how it ended.
  if (!lossSnapshotDue_ || scene.inFrame())
    return;
  lostDigest_ = RunStateDigest(scene);
  lostScore_ = GameManager::Instance ? GameManager::Instance->score : 0;
  lossSnapshotDue_ = false;
}

void RunRecorder::SnapshotIfStale(const Scene& scene) {
  if (state_ == State::Idle || scene.inFrame())
    return;
  TakeLossSnapshot(scene);
  const auto frames = static_cast<std::int64_t>(record_.frames.size());
  // The first call after a frame takes the digest, and later calls before the next frame keep it.
  // So a run that is paused and then left with no frame between ends with the state from before
  // the pause.
  if (state_ == State::Live && snapshotFrames_ != frames) {
    digest_ = RunStateDigest(scene);
    snapshotScore_ = GameManager::Instance ? GameManager::Instance->score : 0;
    snapshotFrames_ = frames;
  }
}

void RunRecorder::Drop(Scene& scene, const char* why) {
  scene.log().Warning(std::string("This run is not recorded: ") + why);
  state_ = State::Idle;
  record_ = RunRecord{};
}

void RunRecorder::Finish(Scene& scene) {
  std::string digest;
  if (state_ == State::Lost) {
    // A snapshot is still due when the run ends inside the frame it was lost in, so the state is
    // taken at this moment.
    if (lossSnapshotDue_) {
      lostDigest_ = RunStateDigest(scene);
      lostScore_ = GameManager::Instance ? GameManager::Instance->score : 0;
      lossSnapshotDue_ = false;
    }
    // Frames played after the loss are cut, and the loop below then drops events that point past
    // the end: a run lost with 120 frames keeps frames 0 to 119 and loses an event at 120.
    record_.frames.resize(lostFrames_);
    record_.claimedScore = lostScore_;
    digest = lostDigest_;
  } else {
    if (snapshotFrames_ != static_cast<std::int64_t>(record_.frames.size())) {
      digest_ = RunStateDigest(scene);
      snapshotScore_ = GameManager::Instance ? GameManager::Instance->score : 0;
    }
    record_.claimedScore = snapshotScore_;
    digest = digest_;
  }
  state_ = State::Idle;
  // What came after the last frame did not happen to the run.
  while (!record_.events.empty() && record_.events.back().frame >= record_.frames.size())
    record_.events.pop_back();
  // A run without a frame or an event leaves nothing behind: no callback, no archive entry, and
  // lastRun stays as it was.
  if (record_.frames.empty() || record_.events.empty()) {
    record_ = RunRecord{};
    return;
  }
  Finished done{std::move(record_), {}, std::move(digest)};
  record_ = RunRecord{};
  done.bytes = EncodeRunRecord(done.record);
  ++runsRecorded_;
  scene.log().Info("Run recorded => " + std::to_string(done.record.frames.size()) + " frames, " +
                   std::to_string(done.bytes.size()) + " bytes, score " +
                   std::to_string(done.record.claimedScore) + ", seed " +
                   std::to_string(done.record.seed) +
                   (done.record.nonce.empty() ? ", offline" : "") + ", state " + done.digest);
  // Archive errors are only logged; the run still reaches last_ and the callback. The references
  // the callback gets point into last_, which the next finished run overwrites.
  if (auto error = archive_.Keep(done.record, done.bytes))
    scene.log().Warning(*error);
  for (const std::string& error : archive_.TakeErrors())
    scene.log().Warning("A kept run was not written: " + error);
  last_ = std::move(done);
  if (onRecorded_)
    onRecorded_(last_->record, last_->bytes);
}

}  // namespace eggfall
