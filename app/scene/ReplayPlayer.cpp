#include "scene/ReplayPlayer.h"

#include <optional>

#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "game/record/RunState.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneSystem.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"

namespace eggfall {

// Before the play field's systems: events that came from a system (a
// full-screen ad sending the app away) came before the physics step.
class ReplayPlayer::EventSystem final : public SceneSystem {
 public:
  explicit EventSystem(ReplayPlayer& player) : player_(player) {}
  void Step(Scene&) override { player_.Apply(RunEventPhase::InFrame); }

 private:
  ReplayPlayer& player_;
};

ReplayPlayer::ReplayPlayer(const RunRecord& record, Log& log, const TextLayout* textLayout,
                           AudioOutput* audio)
    : record_(record), device_(log) {
  device_.SetPersistentDataPath("");  // a replay keeps nothing
  device_.SetScreenSize({static_cast<float>(record.start.screenWidth),
                         static_cast<float>(record.start.screenHeight)});
  services_.log = &log;
  services_.device = &device_;
  services_.settings = &settings_;
  services_.audio = audio ? audio : &silent_;
  services_.textLayout = textLayout;
  recorder_.SetPointerSource(&finger_);
  services_.pointer = &recorder_.pointer();
  const RunTicket ticket{record.nonce, record.seed};
  recorder_.SetTicketSource([ticket] { return std::optional<RunTicket>(ticket); });
  data_.maxHealth = record.start.maxHealth;
  data_.continueTicket = record.start.continueTickets;
  scene_ = std::make_unique<Scene>(services_, [this](Scene& sc) { BuildGameScene(sc, context_); });
  scene_->AddSystem(std::make_unique<EventSystem>(*this));
  scene_->Load();
  // Nothing of a replay is the player's to keep.
  if (SaveManager::Instance)
    SaveManager::Instance->isActive = false;
}

ReplayPlayer::~ReplayPlayer() = default;

bool ReplayPlayer::Warmup() {
  scene_->RunFrame(0);
  GameManager* gm = GameManager::Instance;
  if (!gm || !Spawner::Instance)
    return false;
  const RunStart& st = record_.start;
  scene_->SetClock(st.time, st.realtime, st.frameCount);
  if (gm->player) {
    Transform& t = gm->player->transform();
    Vector3 p = t.position();
    p.x = st.catcherX;
    p.y = st.catcherY;
    t.SetPosition(p);
    t.SetLocalScale({st.catcherScaleX, st.catcherScaleY, t.localScale().z});
  }
  Spawner::Instance->SetTrapSpawnChance(st.trapSpawnChance);
  CheckStart(*Spawner::Instance);
  // Events of the routine pass come in through a routine of the game
  // manager's, ahead of the routines the run starts.
  scene_->routines().Start(*gm, RoutineEvents(this));
  return true;
}

void ReplayPlayer::BeforeFrame() {
  const RunFrame& f = record_.frames[next_];
  CheckBot(f);
  measures_.BeforeFrame(*scene_, f.pixelX(), f.pixelY(), f.down, f.seconds());
  if (f.down)
    finger_.Press({f.pixelX(), f.pixelY()});
  else
    finger_.Release();
  finger_.MoveTo({f.pixelX(), f.pixelY()});
  // No BeginFrame: the finger has no press or release edges, so nothing
  // of the replay taps a screen control (the window's input would see
  // them); the recorded events do what the taps did.
  recorder_.SamplePointer(*scene_);
  Apply(RunEventPhase::BeforeFrame);
}

float ReplayPlayer::FrameTime() {
  current_ = static_cast<std::int64_t>(next_);
  return recorder_.BeginFrame(*scene_, record_.frames[next_].seconds());
}

void ReplayPlayer::AfterFrame() {
  current_ = -1;
  ++next_;
}

ReplayResult ReplayPlayer::Result() {
  ReplayResult r;
  r.ok = true;
  r.record = record_;
  r.frames = static_cast<std::int64_t>(next_);
  r.score = GameManager::Instance ? GameManager::Instance->score : 0;
  r.digest = RunStateDigest(*scene_);
  r.botRun = botFrames_ > 0 && !botDiffers_;
  r.play = measures_.figures();
  r.humanLimitBreaches = HumanLimitBreaches(r.play);
  return r;
}

Routine ReplayPlayer::RoutineEvents(ReplayPlayer* player) {
  for (;;) {
    player->Apply(RunEventPhase::InRoutines);
    co_await NextFrame{};
  }
}

void ReplayPlayer::Apply(RunEventPhase phase) {
  const std::int64_t frame =
      phase == RunEventPhase::BeforeFrame ? static_cast<std::int64_t>(next_) : current_;
  if (frame < 0)
    return;
  while (nextEvent_ < record_.events.size() && refusal_.empty()) {
    const RunEvent& e = record_.events[nextEvent_];
    if (e.frame != frame || e.phase != phase)
      return;
    ++nextEvent_;
    if (Possible(e))
      Play(e.kind);
  }
}

// A record's bytes are the player's: what it starts with and what comes
// from outside the play field must be what a game can have, or a player
// could give themselves hearts, a wide catcher or continues for nothing.
void ReplayPlayer::CheckStart(const Spawner& spawner) {
  const RunStart& st = record_.start;
  const GameData defaults = GameData::ProjectDefaults();
  if (st.maxHealth != defaults.maxHealth) {
    refusal_ = "the run starts with " + std::to_string(st.maxHealth) + " hearts, not the game's " +
               std::to_string(defaults.maxHealth);
  } else if (st.continueTickets < 0 || st.continueTickets > defaults.continueTicket) {
    refusal_ = "the run starts with " + std::to_string(st.continueTickets) +
               " continue tickets (the game gives at most " +
               std::to_string(defaults.continueTicket) + ")";
  } else {
    // The catcher is between its small and its normal size (growing back).
    constexpr float kSlack = 1e-3f;
    const float least = spawner.playerSmallScale().x - kSlack;
    const float most = spawner.playerNormalScale().x + kSlack;
    if (!(st.catcherScaleX >= least && st.catcherScaleX <= most && st.catcherScaleY >= least &&
          st.catcherScaleY <= most))
      refusal_ = "the run starts with a catcher of a size the game never gives it";
  }
}

bool ReplayPlayer::Possible(const RunEvent& e) {
  const RunRecorder& recorder = recorder_;
  const GameManager* gm = GameManager::Instance;
  switch (e.kind) {
    case RunEventKind::Pause:
      paused_ = true;
      return true;
    case RunEventKind::Resume:
      if (paused_) {
        paused_ = false;
        return true;
      }
      refusal_ = "a resume at frame " + std::to_string(e.frame) + " with nothing paused";
      return false;
    case RunEventKind::Continue:
      if (recorder.awaitingContinue() && gm && gm->gameData && gm->gameData->continueTicket > 0)
        return true;
      refusal_ = "a continue at frame " + std::to_string(e.frame) +
                 " where the run was not lost with a continue ticket left";
      return false;
    case RunEventKind::Start:
    case RunEventKind::HeadStart:
      return true;
  }
  return false;
}

// What the control or flow that brought the event about does.
void ReplayPlayer::Play(RunEventKind kind) {
  GameManager* gm = GameManager::Instance;
  UI_Manager* ui = UI_Manager::Instance;
  if (!gm)
    return;
  switch (kind) {
    case RunEventKind::Start:
      gm->StartGame();
      break;
    case RunEventKind::HeadStart:
      gm->HeadStartGame();
      if (ui) {
        ui->ShowGameUI();
        ui->CloseHeadStartUI();
      }
      break;
    case RunEventKind::Pause:
      gm->PauseGame();
      break;
    case RunEventKind::Resume:
      if (ui && ui->pauseUI)
        ui->pauseUI->SetActive(false);
      gm->ContinueGame();
      break;
    case RunEventKind::Continue:
      gm->ContinueGameAfterLose();
      if (ui) {
        ui->CloseContinueUI();
        ui->ShowGameUI();
      }
      if (gm->gameData)
        --gm->gameData->continueTicket;
      break;
  }
}

// The bot decides from the scene as it is before the frame, as it does
// when it plays; only frames of live play count (between runs it taps
// screens on its own clock).
void ReplayPlayer::CheckBot(const RunFrame& f) {
  bot_.BeforeFrame(*scene_);
  botFinger_.BeginFrame();
  const GameManager* gm = GameManager::Instance;
  const GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
  if (!gm || !catcher || !catcher->activeInHierarchy() || !gm->started || scene_->timeScale() <= 0)
    return;
  ++botFrames_;
  const bool held = botFinger_.held();
  const Vector2 at = botFinger_.position();
  if (held != f.down ||
      (held && (PixelsToPointerSteps(at.x) != f.x || PixelsToPointerSteps(at.y) != f.y)))
    botDiffers_ = true;
}

}  // namespace eggfall
