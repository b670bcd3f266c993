#include "scene/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/ads/HouseAdScreens.h"
#include "platform/ads/HouseAds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "platform/render/Camera.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/Obstacle.h"
#include "playfield/PlayerController.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"
#include "services/AdManager.h"

namespace eggfall {

namespace {
// Half the catcher's catching width at its normal size, with a margin.
constexpr float kTrapClearance = 1.4f;
// A person needs a moment on a screen before tapping its control, and
// holds the finger down for a tenth of a second.
constexpr double kMenuPause = 1.5;
constexpr int kTapFrames = 6;
// How long a person waits for a WATCH button to light up before giving up.
constexpr double kAdWait = 8.0;

bool Pressable(const GameObject* control) {
  const UiButton* button = control ? control->GetComponent<UiButton>() : nullptr;
  return button && button->interactable;
}

bool Up(const GameObject* screen) {
  return screen && screen->activeInHierarchy();
}

GameObject* ControlOn(GameObject* screen, const char* name) {
  return Up(screen) ? screen->FindDescendant(name) : nullptr;
}
}  // namespace

void Autoplay::BeforeFrame(Scene& scene) {
  GameManager* gm = GameManager::Instance;
  GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
  if (!gm || !catcher)
    return;
  if (const GameData* data = gm->gameData) {
    if (lastTickets_ >= 0 && data->continueTicket < lastTickets_)
      ticketsUsed_ += lastTickets_ - data->continueTicket;
    lastTickets_ = data->continueTicket;
  }
  if (WatchAd(scene))
    return;
  if (catcher->activeInHierarchy()) {
    if (!onField_) {
      ++runsStarted_;
      if (pending_ == Reward::Continue)
        ++continues_;
      else if (pending_ == Reward::HeadStart)
        ++headStarts_;
      pending_ = Reward::None;
      faultsThisRun_.clear();
      startChecked_ = false;
      eventUpBefore_ = false;
      leaveRun_ = false;
      pausedUntil_ = -1;
    } else if (gm->currentHealth < health_) {
      Say(scene, "a heart lost, " + std::to_string(gm->currentHealth) + " left");
    }
    health_ = gm->currentHealth;
    onField_ = true;
    if (gm->score > bestScore_)
      bestScore_ = gm->score;
    idleSince_ = -1;
    if (mischief_) {
      CheckRun(scene);
      if (Mischief(scene))
        return;
    } else {
      tapFrames_ = -1;
    }
    if (gm->started && scene.timeScale() > 0) {
      Steer(scene, *catcher);
    } else {
      pointer_.Release();
    }
    return;
  }
  // The catch that ends a run lands in the frame the catcher leaves.
  if (onField_ && gm->score > bestScore_)
    bestScore_ = gm->score;
  onField_ = false;
  tapPending_ = nullptr;
  if (mischief_ && Spawner::Instance->AnyEventRunning())
    Fault(scene, "an event runs outside a run");
  UseMenus(scene);
}

void Autoplay::AfterFrame() {
  const GameManager* gm = GameManager::Instance;
  const GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
  if (!gm || !catcher)
    return;
  // On the field now, or left it in this frame with the catch that ended it.
  if ((onField_ || catcher->activeInHierarchy()) && gm->score > bestScore_)
    bestScore_ = gm->score;
}

void Autoplay::EnableMischief(std::uint32_t seed) {
  mischief_ = true;
  random_.seed(seed);
}

bool Autoplay::Chance(double perSecond) {
  return std::uniform_real_distribution<double>(0, 1)(random_) < perSecond / 60.0;
}

void Autoplay::Fault(Scene& scene, const char* what) {
  // Once per run and kind: a fault lasts many frames.
  for (const char* seen : faultsThisRun_)
    if (seen == what)
      return;
  faultsThisRun_.push_back(what);
  ++faults_;
  if (faults_ <= 50)
    scene.log().Error(std::string("Autoplay fault => ") + what + " (run " +
                      std::to_string(runsStarted_) + ")");
}

void Autoplay::CheckRun(Scene& scene) {
  const GameManager& gm = *GameManager::Instance;
  const Spawner& s = *Spawner::Instance;
  const GameData* data = gm.gameData;
  const UI_Manager* ui = UI_Manager::Instance;
  if (!startChecked_) {
    startChecked_ = true;
    if (s.AnyEventRunning())
      Fault(scene, "an event of an earlier run still runs at the start");
  }
  // Until the first point no band applies and no event can begin, so the
  // values a run starts from hold: anything else came from another run.
  if (gm.score == 0 && !s.AnyEventRunning()) {
    if (s.minSpeed != 12.5f || s.maxSpeed != 15.0f || s.spawnTimer != 1.0f)
      Fault(scene, "the spawn values are not the run's start values");
    if (data && data->playerSpeed != 0.2f)
      Fault(scene, "the catcher's speed is not the run's start value");
  }
  if (!gm.started && ui && !Up(ui->pauseUI) && s.AnyEventRunning())
    Fault(scene, "an event runs before the run is live");
}

bool Autoplay::StartTap(Scene& scene, GameObject* control) {
  const Device* device = scene.services().device;
  if (!control || !device)
    return false;
  layout_.Compute(scene, device->screenSize());
  const ScreenRect* rect = layout_.RectOf(control);
  if (!rect)
    return false;
  if (pointer_.held()) {
    // A steering finger lifts first, or the press would only move it.
    pointer_.Release();
    tapPending_ = control;
    return true;
  }
  pointer_.Press(rect->center());
  tapFrames_ = 0;
  return true;
}

bool Autoplay::StepTap(Scene& scene) {
  if (GameObject* control = tapPending_) {
    tapPending_ = nullptr;
    StartTap(scene, control);
    return true;
  }
  if (tapFrames_ < 0)
    return false;
  if (++tapFrames_ >= kTapFrames) {
    pointer_.Release();
    tapFrames_ = -1;
  }
  return true;
}

bool Autoplay::Mischief(Scene& scene) {
  if (StepTap(scene))
    return true;
  const UI_Manager* ui = UI_Manager::Instance;
  const Spawner* s = Spawner::Instance;
  const GameManager* gm = GameManager::Instance;
  if (!ui || !s)
    return false;
  const double now = scene.time().realtimeSinceStartup;
  if (Up(ui->pauseUI)) {
    pointer_.Release();
    if (pausedUntil_ < 0)
      pausedUntil_ = now + std::uniform_real_distribution<double>(0.3, 4.0)(random_);
    if (now >= pausedUntil_ &&
        StartTap(scene, ControlOn(ui->pauseUI, leaveRun_ ? "MenuButton" : "ResumeButton"))) {
      runsLeftDuringEvents_ += leaveRun_;
      pausedUntil_ = -1;
      leaveRun_ = false;
    }
    return true;
  }
  GameObject* game = ui->gameUI;
  if (!Up(game) || !gm->started)
    return false;
  // Now and then a player gives up a run when an announcement or an event
  // comes: at a random moment of it, through the pause screen's MENU.
  const bool eventUp = Up(s->eventCountdown) || s->AnyEventRunning();
  if (eventUp && !eventUpBefore_ && !leaveRun_ &&
      std::uniform_int_distribution<int>(0, 9)(random_) == 0) {
    leaveRun_ = true;
    leaveAt_ = now + std::uniform_real_distribution<double>(0.2, 2.5)(random_);
  }
  eventUpBefore_ = eventUp;
  // A pause at any moment of live play, and more often while the resume
  // countdown of the last pause still runs.
  const GameObject* countdown = game->FindChild("Text_Countdown_Unscaled");
  const bool resumeCounting = Up(countdown);
  const bool pause = leaveRun_ ? now >= leaveAt_ : Chance(resumeCounting ? 0.15 : 1.0 / 45.0);
  if (pause && StartTap(scene, ControlOn(game, "PauseButton"))) {
    ++pauses_;
    pausesInCountdown_ += resumeCounting;
    return true;
  }
  return false;
}

bool Autoplay::WatchAd(Scene& scene) {
  if (!ads_ || ads_->fullScreenKind() == HouseAds::FullScreenKind::None) {
    adSince_ = -1;
    return false;
  }
  // Nothing under a full-screen ad can be touched; a person watches it.
  pointer_.Release();
  tapFrames_ = -1;
  tapPending_ = nullptr;
  idleSince_ = -1;
  const double now = scene.time().realtimeSinceStartup;
  if (adSince_ < 0)
    adSince_ = now;
  // A rewarded ad runs out by itself; an interstitial gets closed after a look.
  if (ads_->fullScreenKind() == HouseAds::FullScreenKind::Interstitial &&
      now - adSince_ >= kMenuPause) {
    HouseAdScreen& screen = ads_->fullScreen();
    const OverlayRect close = HouseAdScreen::CloseRect(screen.pictureSize());
    const Vector2 at{close.x + close.width / 2, close.y + close.height / 2};
    screen.PointerDown(at);
    screen.PointerUp(at);
    adSince_ = -1;
  }
  return true;
}

GameObject* Autoplay::MenuControl(Scene& scene, double idleSeconds) {
  const UI_Manager* ui = UI_Manager::Instance;
  const GameManager* gm = GameManager::Instance;
  if (!ui)
    return nullptr;
  // Worth waiting for an ad only where there are ads and a ticket to use.
  const bool ads = scene.services().ads && AdManager::Instance;
  const bool tickets = ads && gm && gm->gameData && gm->gameData->continueTicket > 0;
  pending_ = Reward::None;
  // Dialogs over the main screen first: the one on top takes the tap.
  if (GameObject* c = ControlOn(ui->loseUI, "PlayAgainButton"))
    return c;
  if (GameObject* watch = ControlOn(ui->continueUI, "WatchButton")) {
    if (Pressable(watch)) {
      pending_ = Reward::Continue;
      return watch;
    }
    // The ad may still be loading; give it a moment while tickets last.
    if (tickets && idleSeconds < kAdWait)
      return nullptr;
    return ControlOn(ui->continueUI, "NoThanksButton");
  }
  if (GameObject* watch = ControlOn(ui->headStartUI, "WatchButton")) {
    if (Pressable(watch)) {
      pending_ = Reward::HeadStart;
      return watch;
    }
    if (tickets && idleSeconds < kAdWait)
      return nullptr;
    return ControlOn(ui->headStartUI, "NotNowButton");
  }
  if (GameObject* c = ControlOn(ui->leaderboard, "CloseButton"))
    return c;
  // A head start while tickets last (it needs one, but does not spend it),
  // once its ad is ready.
  if (tickets && Up(ui->mainUI)) {
    if (AdManager::Instance->rewardedLoaded())
      return ControlOn(ui->mainUI, "HeadStartButton");
    if (idleSeconds < kAdWait)
      return nullptr;
  }
  return ControlOn(ui->mainUI, "PlayButton");
}

void Autoplay::UseMenus(Scene& scene) {
  if (tapFrames_ >= 0) {
    // Lift the finger where it went down; the release clicks the control.
    if (++tapFrames_ >= kTapFrames) {
      pointer_.Release();
      tapFrames_ = -1;
      idleSince_ = -1;
    }
    return;
  }
  pointer_.Release();
  const double now = scene.time().realtimeSinceStartup;
  if (idleSince_ < 0)
    idleSince_ = now;
  if (now - idleSince_ < kMenuPause)
    return;
  GameObject* control = MenuControl(scene, now - idleSince_);
  const Device* device = scene.services().device;
  if (!control || !device)
    return;
  layout_.Compute(scene, device->screenSize());
  const ScreenRect* rect = layout_.RectOf(control);
  if (!rect) {
    idleSince_ = -1;  // not on screen yet; look again after a pause
    return;
  }
  pointer_.Press(rect->center());
  tapFrames_ = 0;
  Say(scene, "taps " + control->name());
}

void Autoplay::Say(Scene& scene, const std::string& what) {
  // What the bot did, for whoever replays a seeded run (the screenshot
  // script finds its frames by these lines).
  if (Log* log = scene.services().log)
    log->Info("Autoplay => " + what);
}

void Autoplay::Steer(Scene& scene, GameObject& catcher) {
  const Camera* cam = Camera::Main(scene);
  if (!cam)
    return;
  const Vector3 at = catcher.transform().position();
  const GameData* data = GameManager::Instance->gameData;
  const float reach = data && data->playerSpeed > 0 ? data->playerSpeed * 60.0f : 12.0f;
  const Target t = ChooseTarget(scene, at.x, at.y, reach);
  if (!t.found) {
    pointer_.Release();
    return;
  }
  // Drunky mirrors the steering about x = 0, so the finger goes to the
  // mirror image of where the catcher should be.
  const bool mirrored = Spawner::Instance->drunky;
  const float fingerX = mirrored ? -t.x : t.x;
  // Hold the finger low on the screen, well below the steering limit.
  const Vector2 screen = cam->WorldToScreenPoint({fingerX, at.y + 2, 0});
  if (pointer_.held()) {
    pointer_.MoveTo(screen);
  } else {
    pointer_.Press(screen);
  }
}

Autoplay::Target Autoplay::ChooseTarget(Scene& scene, float catcherX, float catcherY, float reach) {
  falling_.clear();
  scene.FindObjectsWithTag("Obstacle", falling_);
  // The scene's order of the objects follows their history (pools filled by
  // earlier runs), which a run's record does not hold: decide from where they
  // are, lowest first, so ties (equal landing times, two traps at hand) go the
  // same way for the bot that played the run and for the one that checks it.
  std::sort(falling_.begin(), falling_.end(), [](const GameObject* a, const GameObject* b) {
    const Vector3 pa = a->transform().position();
    const Vector3 pb = b->transform().position();
    return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
  });
  Target best;
  float bestTime = std::numeric_limits<float>::max();
  for (GameObject* o : falling_) {
    const Obstacle* ob = o->GetComponent<Obstacle>();
    if (!ob || ob->obstacleType == ObstacleType::TRAP || ob->speed <= 0)
      continue;
    const Vector3 p = o->transform().position();
    if (p.y < catcherY - 0.3f)
      continue;  // already past
    const float landing = (p.y - catcherY) / ob->speed;
    // Skip eggs the catcher cannot reach in time; a person would too.
    if (std::fabs(p.x - catcherX) > reach * landing + 1.0f)
      continue;
    bool trapInWay = false;
    for (GameObject* q : falling_) {
      const Obstacle* trap = q->GetComponent<Obstacle>();
      if (!trap || trap->obstacleType != ObstacleType::TRAP || trap->speed <= 0)
        continue;
      const Vector3 tp = q->transform().position();
      if (tp.y < catcherY - 0.3f)
        continue;
      const float trapLanding = (tp.y - catcherY) / trap->speed;
      if (trapLanding <= landing + 0.25f && std::fabs(tp.x - p.x) < kTrapClearance) {
        trapInWay = true;
        break;
      }
    }
    if (trapInWay)
      continue;
    if (landing < bestTime) {
      bestTime = landing;
      best = {true, p.x};
    }
  }
  if (best.found)
    return best;
  // Nothing worth catching: step aside from the lowest trap about to land here.
  for (GameObject* q : falling_) {
    const Obstacle* trap = q->GetComponent<Obstacle>();
    if (!trap || trap->obstacleType != ObstacleType::TRAP)
      continue;
    const Vector3 tp = q->transform().position();
    if (tp.y > catcherY - 0.3f && std::fabs(tp.x - catcherX) < kTrapClearance)
      return {true, tp.x > catcherX ? tp.x - 2 * kTrapClearance : tp.x + 2 * kTrapClearance};
  }
  return best;
}

}  // namespace eggfall
