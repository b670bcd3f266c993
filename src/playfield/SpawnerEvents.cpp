// The event scheduler: the draw every 20 to 50 seconds, the announcements
// with their three-second countdown, StartEvent and ResetAllEvents.
#include <algorithm>
#include <string>
#include <utility>

#include "game/GameManager.h"
#include "platform/core/BetterWaitForSeconds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraShake.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"
#include "presentation/AudioManager.h"
#include "presentation/TextEffect.h"

namespace eggfall {

namespace {
bool RunIsLive() {
  return GameManager::Instance && GameManager::Instance->started;
}
// Without a manager the score is 0, which is below every score the draw asks for.
int Score() {
  return GameManager::Instance ? GameManager::Instance->score : 0;
}
void SetActive(GameObject* o, bool active) {
  if (o)
    o->SetActive(active);
}
}  // namespace

// While no run is live this looks again every half second, so the random delay is counted only
// once a live run has been noticed.
Routine Spawner::SpawnEvents() {
  for (;;) {
    if (!RunIsLive()) {
      co_await BetterWaitForSeconds::Wait(0.5f);
      continue;
    }
    co_await BetterWaitForSeconds::Wait(RandomRange(minEventTimer, maxEventTimer));
    // The run may have stopped during the wait, so it is checked again before anything is drawn.
    if (RunIsLive())
      DrawEvent(RandomRange(0, 100));
  }
}

// Draws 0 to 13 give Frozen Eggs, 14 to 29 Egg Frenzy, and five bands of 14 values follow up to
// 99. A draw of 30 at score 200 picks Bomb Rain, which needs 250, so nothing happens. The first
// two bands only drop an egg; the others begin a countdown.
void Spawner::DrawEvent(int e) {
  const int score = Score();
  // One draw, one chance: an event that is running or not yet unlocked by
  // the score gives way to nothing.
  if (e <= 13) {
    if (!frozen && score >= 1000)
      DropSpecialEgg(frozenEggPrefab);
  } else if (e <= 29) {
    if (!frenzy && score >= 125)
      DropSpecialEgg(eggFrenzyPrefab);
  } else if (e <= 43) {
    if (!bombRain && score >= 250)
      Announce(BOMB_RAIN, "Bomb Rain!", {0, 0, 0, 255}, bombRainEffect, false);
  } else if (e <= 57) {
    if (!growDown && score >= 125)
      Announce(GROW_DOWN, "Grow Down!", {111, 46, 100, 255}, growDownEffect, false);
  } else if (e <= 71) {
    if (!lazyness && score >= 125)
      Announce(LAZYNESS, "Lazyness!", {193, 57, 0, 255}, lazynessEffect, false);
  } else if (e <= 85) {
    if (!drunky && score >= 125)
      Announce(DRUNKY, "Drunky!", {37, 126, 0, 255}, drunkyEffect, true);
  } else if (e <= 99) {
    if (!bombStrike && score >= 250)
      Announce(BOMB_STRIKE, "Bomb Strike!", {0, 0, 0, 255}, bombStrikeEffect, false);
  }
}

void Spawner::DropSpecialEgg(GameObject* prefab) {
  if (!prefab) {
    log().Warning("The spawner has no template for a special egg; nothing drops");
    return;
  }
  GameObject& egg = scene().Instantiate(*prefab, SpawnPosition(RandomRange(0.1f, 0.9f)),
                                        gameObject().transform().rotation());
  // Templates wait inactive in the scene; the dropped copy falls.
  egg.SetActive(true);
  // The speed comes from the current bounds, so an event in force applies to this egg too: Frozen
  // Eggs halves the lower bound and sets the upper one equal to it.
  if (auto* o = egg.GetComponent<Obstacle>())
    o->speed = RandomRange(minSpeed, maxSpeed);
}

void Spawner::Announce(int type, const char* text, Color color, GameObject* effect, bool swing) {
  // The id is kept so that EndEventsEarly can cancel the countdown. Adding it after StartRoutine
  // is soon enough, because the routine's first step stops at its wait and the entry is erased
  // only after that.
  pendingStarts_.push_back(StartRoutine(StartAfterCountdown(type)));
  if (eventNameText) {
    eventNameText->text = text;
    eventNameText->color = color;
  }
  if (swing)
    SetTextEffects(TextEffect::EffectType::SWING);
  if (eventCountdown) {
    if (auto* label = eventCountdown->GetComponentInChildren<UiText>(true))
      label->color = color;
  }
  SetActive(eventCountdown, true);
  SetActive(effect, true);
}

Routine Spawner::StartAfterCountdown(int type) {
  co_await BetterWaitForSeconds::Wait(3.0f);
  // Countdowns all last the same, so they run out in the order they began.
  if (!pendingStarts_.empty())
    pendingStarts_.erase(pendingStarts_.begin());
  StartEvent(type);
}

// Ties the routine's id to the entry its event made, so the routine can be stopped early. With two
// events running, `before` is 2 and the new entry makes 3. Without the size check, a routine that
// began no event would overwrite an older event's id.
void Spawner::StartEffect(Routine effect) {
  const std::size_t before = runningEvents_.size();
  const RoutineId id = StartRoutine(std::move(effect));
  // The routine's first step, run inside StartRoutine, began its event.
  if (runningEvents_.size() > before)
    runningEvents_.back().routine = id;
}

// An effect calls this in its first step, before StartRoutine has returned the id, so the id stays
// blank until StartEffect fills it. Tokens only count up, so one still finds its entry after
// others are erased.
std::uint64_t Spawner::BeginEvent(std::function<void()> end) {
  const std::uint64_t token = nextEventToken_++;
  runningEvents_.push_back({token, {}, std::move(end)});
  return token;
}

// Egg Frenzy swaps in a smaller end once it has put the spawn values back itself; otherwise an
// early stop would restore them a second time, over whatever a later event had set.
void Spawner::SetEventEnd(std::uint64_t token, std::function<void()> end) {
  for (RunningEvent& e : runningEvents_)
    if (e.token == token)
      e.end = std::move(end);
}

void Spawner::EndEvent(std::uint64_t token) {
  auto it = std::find_if(runningEvents_.begin(), runningEvents_.end(),
                         [token](const RunningEvent& e) { return e.token == token; });
  if (it == runningEvents_.end())
    return;
  // The end is moved out and its entry erased before it runs, so it runs at most once and does not
  // depend on the list staying unchanged.
  std::function<void()> end = std::move(it->end);
  runningEvents_.erase(it);
  if (end)
    end();
}

void Spawner::EndEventsEarly() {
  for (RoutineId id : pendingStarts_)
    StopRoutine(id);
  pendingStarts_.clear();
  // The latest first: each event saved what the ones before it had set, so
  // unwinding in reverse leaves the values from before the first.
  while (!runningEvents_.empty()) {
    // Example: Egg Frenzy saves a spawnTimer of 1 and sets 0.08, then Bomb Rain saves 0.08.
    // Unwinding puts back 0.08 and then 1; the other order would leave 0.08.
    RunningEvent last = std::move(runningEvents_.back());
    runningEvents_.pop_back();
    StopRoutine(last.routine);
    if (last.end)
      last.end();
  }
}

void Spawner::OnDisable() {
  // The scene stops a deactivated component's routines; their ends would
  // only act on values nobody runs with any more.
  runningEvents_.clear();
  pendingStarts_.clear();
}

// StartEffect runs an effect up to its first wait, so its flag, bar and changed values are already
// set when the lines after it run. An unknown type starts nothing.
void Spawner::StartEvent(int type) {
  switch (type) {
    case FROZEN_EGGS:
      StartEffect(FrozenEggEffect());
      log().Info("Event is starting => Frozen Eggs");
      break;
    case EGG_FRENZY:
      StartEffect(FrenzyEggEffect());
      log().Info("Event is starting => Egg Frenzy");
      break;
    case BOMB_RAIN:
      StartEffect(BombRainEffect());
      Shake(5, 15);
      Vibrate();
      log().Info("Event is starting => Bomb Rain");
      break;
    case GROW_DOWN:
      StartEffect(GrowDownEffect());
      log().Info("Event is starting => Grow Down");
      break;
    case LAZYNESS:
      StartEffect(LazynessEffect());
      log().Info("Event is starting => Lazyness");
      break;
    case DRUNKY:
      if (drunkyParticleEffect && player) {
        GameObject& fx = scene().Instantiate(*drunkyParticleEffect, player->transform().position(),
                                             gameObject().transform().rotation());
        fx.SetActive(true);
      }
      StartEffect(DrunkyEffect());
      // Replaces the swing that was set when the event was announced.
      SetTextEffects(TextEffect::EffectType::WOBBLE);
      log().Info("Event is starting => Drunky");
      break;
    case BOMB_STRIKE:
      StartEffect(BombStrikeEffect());
      Shake(7.5f, 17.5f);
      Vibrate();
      log().Info("Event is starting => Bomb Strike");
      break;
    default:
      break;
  }
}

// The ends run first, since they put the changed values back. The rest hides what they do not
// cover: a cancelled countdown has shown its display and effect but has no event entry, and Egg
// Frenzy's end leaves its two side effects alone.
void Spawner::ResetAllEvents() {
  EndEventsEarly();
  frozen = frenzy = bombRain = bombStrike = drunky = lazyness = growDown = false;
  SetActive(eventBar, false);
  SetActive(eventCountdown, false);
  SetActive(eggFrenzyEffectLeft, false);
  SetActive(eggFrenzyEffectRight, false);
  SetActive(bombRainEffect, false);
  SetActive(bombStrikeEffect, false);
  SetActive(drunkyEffect, false);
  SetActive(lazynessEffect, false);
  SetActive(growDownEffect, false);
}

void Spawner::ShowEventBar(const char* text, Color color) {
  if (eventBarText) {
    eventBarText->text = text;
    eventBarText->color = color;
  }
  SetActive(eventBar, true);
}

void Spawner::HideEventBar() {
  SetActive(eventBar, false);
}

void Spawner::PlaySound(const char* name) {
  // Play-field scenes without the sound table stay silent.
  if (AudioManager* audio = AudioManager::Instance)
    audio->Play(name);
}

// Without a main camera, or a shake component on it, nothing moves and the event goes on.
void Spawner::Shake(float magnitude, float roughness) {
  Camera* cam = Camera::Main(scene());
  if (!cam)
    return;
  if (auto* shake = cam->gameObject().GetComponent<CameraShake>())
    shake->ShakeOnce(magnitude, roughness, 0.5f, 1.0f);
}

void Spawner::Vibrate() {
  if (Device* d = services().device)
    d->Vibrate();
}

// The countdown's effect is looked for on the countdown object itself, while Announce searches its
// children for the label to colour.
void Spawner::SetTextEffects(TextEffect::EffectType type) {
  if (eventNameText)
    if (auto* effect = eventNameText->gameObject().GetComponent<TextEffect>())
      effect->effectType = type;
  if (eventCountdown)
    if (auto* effect = eventCountdown->GetComponent<TextEffect>())
      effect->effectType = type;
}

}  // namespace eggfall
