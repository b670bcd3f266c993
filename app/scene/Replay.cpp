#include "scene/Replay.h"

#include <cstdio>
#include <memory>
#include <thread>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "game/record/RunRecorder.h"
#include "game/record/RunState.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/audio/SfmlAudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneSystem.h"
#include "platform/device/SystemDevice.h"
#include "platform/render/AssetRegistry.h"
#include "platform/render/DesktopBackend.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Pointer.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"
#include "scene/RunOptions.h"

namespace eggfall {

namespace {

// A record file larger than this is not one of ours.
constexpr std::size_t kMaxRecordFile = 16u << 20;

/// Plays one record on a scene of its own: the recorded pointer and frame
/// times go in frame by frame, and each outside event comes in at the point
/// of its frame where the live game got it. The run goes through the same
/// recorder as a live run, so it starts from the same seed and clock.
class ReplayPlayer {
 public:
  ReplayPlayer(const RunRecord& record, Log& log, const TextLayout* textLayout, AudioOutput* audio)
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
    scene_ =
        std::make_unique<Scene>(services_, [this](Scene& sc) { BuildGameScene(sc, context_); });
    // Before the play field's systems: events that came from a system
    // (a full-screen ad sending the app away) came before the physics step.
    scene_->AddSystem(std::make_unique<EventSystem>(*this));
    scene_->Load();
    // Nothing of a replay is the player's to keep.
    if (SaveManager::Instance)
      SaveManager::Instance->isActive = false;
  }

  Scene& scene() { return *scene_; }
  bool done() const { return next_ >= record_.frames.size() || !refusal_.empty(); }
  /// Why the record asks for something the game never gives (empty: it
  /// does not): it is replayed no further.
  const std::string& refusal() const { return refusal_; }
  std::size_t frames() const { return record_.frames.size(); }

  /// One frame with nothing in it, so every component has had its first
  /// frame, then the clock and the catcher where the run found them.
  bool Warmup() {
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

  /// Before frame `next_`: what the bot would do, the recorded pointer, and
  /// the events that came before the frame's step.
  void BeforeFrame() {
    const RunFrame& f = record_.frames[next_];
    CheckBot(f);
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
  /// The recorded frame time, through the recorder as in the live game.
  float FrameTime() {
    current_ = static_cast<std::int64_t>(next_);
    return recorder_.BeginFrame(*scene_, record_.frames[next_].seconds());
  }
  void AfterFrame() {
    current_ = -1;
    ++next_;
  }

  ReplayResult Result() {
    ReplayResult r;
    r.ok = true;
    r.record = record_;
    r.frames = static_cast<std::int64_t>(next_);
    r.score = GameManager::Instance ? GameManager::Instance->score : 0;
    r.digest = RunStateDigest(*scene_);
    r.botRun = botFrames_ > 0 && !botDiffers_;
    return r;
  }

 private:
  class EventSystem final : public SceneSystem {
   public:
    explicit EventSystem(ReplayPlayer& player) : player_(player) {}
    void Step(Scene&) override { player_.Apply(RunEventPhase::InFrame); }

   private:
    ReplayPlayer& player_;
  };

  static Routine RoutineEvents(ReplayPlayer* player) {
    for (;;) {
      player->Apply(RunEventPhase::InRoutines);
      co_await NextFrame{};
    }
  }

  void Apply(RunEventPhase phase) {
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
  void CheckStart(const Spawner& spawner) {
    const RunStart& st = record_.start;
    const GameData defaults = GameData::ProjectDefaults();
    if (st.maxHealth != defaults.maxHealth) {
      refusal_ = "the run starts with " + std::to_string(st.maxHealth) +
                 " hearts, not the game's " + std::to_string(defaults.maxHealth);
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

  bool Possible(const RunEvent& e) {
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
  static void Play(RunEventKind kind) {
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
  void CheckBot(const RunFrame& f) {
    bot_.BeforeFrame(*scene_);
    botFinger_.BeginFrame();
    const GameManager* gm = GameManager::Instance;
    const GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
    if (!gm || !catcher || !catcher->activeInHierarchy() || !gm->started ||
        scene_->timeScale() <= 0)
      return;
    ++botFrames_;
    const bool held = botFinger_.held();
    const Vector2 at = botFinger_.position();
    if (held != f.down ||
        (held && (PixelsToPointerSteps(at.x) != f.x || PixelsToPointerSteps(at.y) != f.y)))
      botDiffers_ = true;
  }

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
  bool paused_ = false;
  std::string refusal_;
};

ReplayResult Refused(std::string error) {
  ReplayResult r;
  r.error = std::move(error);
  return r;
}

ReplayResult ReplayHere(std::string_view recordBytes) {
  RunRecord record;
  if (auto error = DecodeRunRecord(recordBytes, record))
    return Refused(*error);
  Log log;
  log.SetEcho(false);
  ReplayPlayer player(record, log, nullptr, nullptr);
  if (!player.Warmup())
    return Refused("the game scene could not be made");
  while (!player.done()) {
    player.BeforeFrame();
    player.scene().RunFrame(player.FrameTime());
    player.AfterFrame();
  }
  if (!player.refusal().empty())
    return Refused("impossible run: " + player.refusal());
  return player.Result();
}

}  // namespace

ReplayResult ReplayRun(std::string_view recordBytes) {
  // On a thread of its own: the game's singletons are per thread, and the
  // calling thread may run a game scene of its own (the game, a test).
  ReplayResult result;
  std::thread([&] { result = ReplayHere(recordBytes); }).join();
  return result;
}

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
  window.frames = options.frames >= 0
                      ? options.frames
                      : static_cast<std::int64_t>(record.frames.size()) + kHoldFrames;
  if (!desktop.Open(window))
    return 2;
  // The replayed scene runs on stand-ins (no data folder, no server), which
  // it would report at every start: its log stays quiet.
  Log sceneLog;
  sceneLog.SetEcho(false);
  ReplayPlayer player(record, sceneLog, desktop.textLayout(),
                      SfmlAudioOutput::DeviceAvailable() ? &desktop.audio() : nullptr);
  if (!player.Warmup()) {
    std::fputs("eggfall: the game scene could not be made\n", stderr);
    return 2;
  }
  bool inRun = false, reported = false;
  desktop.SetBeforeFrame([&](Scene&) {
    if (inRun) {
      player.AfterFrame();
      inRun = false;
    }
    if (!player.done()) {
      player.BeforeFrame();
    } else if (!reported) {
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
    if (player.done())
      return 0.0f;
    inRun = true;
    return player.FrameTime();
  });
  desktop.Run(player.scene());
  return 0;
}

}  // namespace eggfall
