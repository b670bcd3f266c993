#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <vector>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/ui/Pointer.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"
#include "scene/Autoplay.h"
#include "support/RecordedSession.h"

namespace eggfall::test {

// Fingers that play a run in a test: honest-looking play that sees only
// what is on screen and reacts as late as people do, and forgeries that
// know what the seed holds.

struct FallingEgg {
  float x = 0, y = 0, speed = 0;
};

// The eggs in flight above the catcher, those in view only unless `all`.
inline std::vector<FallingEgg> EggsOf(Scene& scene, bool all) {
  std::vector<FallingEgg> eggs;
  const Camera* cam = Camera::Main(scene);
  const GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
  if (!cam || !catcher)
    return eggs;
  const float top = cam->ViewportToWorldPoint({0, 1}).y;
  const float low = catcher->transform().position().y - 0.3f;
  std::vector<GameObject*> found;
  scene.FindObjectsWithTag("Obstacle", found);
  for (GameObject* o : found) {
    const Obstacle* ob = o->GetComponent<Obstacle>();
    if (!o->activeInHierarchy() || !ob || ob->obstacleType != ObstacleType::EGG || ob->speed <= 0)
      continue;
    const auto p = o->transform().position();
    if (p.y < low || (!all && p.y > top))
      continue;
    eggs.push_back({p.x, p.y, ob->speed});
  }
  std::sort(eggs.begin(), eggs.end(), [](const FallingEgg& a, const FallingEgg& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return eggs;
}

// The egg landing soonest that the catcher can still reach, seen `ago`
// seconds late (its height moved on by its speed); false when none is.
inline bool SoonestReachable(const std::vector<FallingEgg>& eggs, float catcherX, float catcherY,
                             double ago, FallingEgg& out) {
  const GameData* data = GameManager::Instance ? GameManager::Instance->gameData : nullptr;
  const float reach = data && data->playerSpeed > 0 ? data->playerSpeed * 60.0f : 12.0f;
  float best = 1e9f;
  for (const FallingEgg& e : eggs) {
    const float y = e.y - e.speed * static_cast<float>(ago);
    const float landing = (y - catcherY) / e.speed;
    if (landing < 0 || std::fabs(e.x - catcherX) > reach * landing + 0.8f || landing >= best)
      continue;
    best = landing;
    out = e;
  }
  return best < 1e9f;
}

inline Vector2 FingerAt(Scene& scene, float worldX) {
  const Camera* cam = Camera::Main(scene);
  const GameObject* catcher = Spawner::Instance->player;
  const float x = Spawner::Instance->drunky ? -worldX : worldX;
  return cam->WorldToScreenPoint({x, catcher->transform().position().y + 2, 0});
}

inline void PutFinger(ScriptedPointer& pointer, Vector2 at) {
  if (pointer.held())
    pointer.MoveTo(at);
  else
    pointer.Press(at);
}

// A scripted stand-in for a person: it decides from what was on screen a
// reaction time ago (about `reactionMedian` seconds, never under 0.16 s,
// drawn anew for every egg it goes for), aims off by a spread of its own
// for each egg, moves the finger smoothly and lets it tremble a pixel or
// two. It pays traps no mind, so its runs end.
class HumanLikeFinger {
 public:
  HumanLikeFinger(std::uint32_t seed, double reactionMedian, float aimSpread,
                  double fastestReaction = 0.16)
      : random_(seed), median_(reactionMedian), spread_(aimSpread), fastest_(fastestReaction) {
    Draw();
  }

  void Steer(Scene& scene, ScriptedPointer& pointer, double frameSeconds) {
    const GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
    if (!catcher || !Camera::Main(scene))
      return;
    const auto c = catcher->transform().position();
    seen_.push_back({now_, EggsOf(scene, false)});
    while (seen_.size() > 2 && seen_[1].at <= now_ - 1.0)
      seen_.pop_front();
    const Snapshot* then = nullptr;
    for (const Snapshot& s : seen_)
      if (s.at <= now_ - delay_)
        then = &s;
    if (!started_) {
      fingerX_ = c.x;
      started_ = true;
    }
    FallingEgg target;
    if (then && SoonestReachable(then->eggs, c.x, c.y, now_ - then->at, target)) {
      if (std::fabs(target.x - targetX_) > 0.05f) {
        targetX_ = target.x;
        Draw();
      }
      fingerX_ += (targetX_ + aimError_ - fingerX_) * 0.3f;
    }
    std::normal_distribution<float> tremble(0, 1.2f);
    Vector2 at = FingerAt(scene, fingerX_);
    at.x += tremble(random_);
    at.y += tremble(random_);
    PutFinger(pointer, at);
    now_ += frameSeconds;
  }

 private:
  struct Snapshot {
    double at;
    std::vector<FallingEgg> eggs;
  };
  void Draw() {
    std::lognormal_distribution<double> reaction(std::log(median_), 0.2);
    delay_ = median_ > 0 ? std::max(fastest_, reaction(random_)) : 0;
    aimError_ = std::normal_distribution<float>(0, spread_)(random_);
  }

  std::mt19937 random_;
  double median_;
  float spread_;
  double fastest_;
  std::deque<Snapshot> seen_;
  double now_ = 0;
  double delay_ = 0.25;
  float aimError_ = 0;
  float fingerX_ = 0;
  float targetX_ = 1e9f;
  bool started_ = false;
};

// Perfect play by whoever knows the seed: every egg the run will drop is
// known before it shows, and the finger is on the soonest one's line at
// once, frame after frame.
inline void SeedAwareFinger(Scene& scene, ScriptedPointer& pointer) {
  const GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
  if (!catcher || !Camera::Main(scene))
    return;
  const auto c = catcher->transform().position();
  FallingEgg target;
  if (SoonestReachable(EggsOf(scene, true), c.x, c.y, 0, target))
    PutFinger(pointer, FingerAt(scene, target.x));
}

// Counts the eggs the spawner has let go, in order, by watching the field:
// an egg object that was not on it the frame before (or came back up out
// of the pool) is a new one.
class SpawnWatcher {
 public:
  // The world x of the eggs new in this frame, in the spawner's order.
  std::vector<float> NewEggs(Scene& scene) {
    std::vector<GameObject*> found;
    scene.FindObjectsWithTag("Obstacle", found);
    std::vector<std::pair<float, float>> fresh;  // (height, x)
    std::vector<std::pair<const GameObject*, float>> now;
    for (GameObject* o : found) {
      const Obstacle* ob = o->GetComponent<Obstacle>();
      if (!o->activeInHierarchy() || !ob || ob->obstacleType != ObstacleType::EGG)
        continue;
      const auto p = o->transform().position();
      bool known = false;
      for (const auto& [seen, y] : last_)
        if (seen == o && p.y <= y + 1)
          known = true;
      if (!known)
        fresh.push_back({p.y, p.x});
      now.push_back({o, p.y});
    }
    last_ = std::move(now);
    std::sort(fresh.begin(), fresh.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<float> xs;
    for (const auto& f : fresh)
      xs.push_back(f.second);
    return xs;
  }

 private:
  std::vector<std::pair<const GameObject*, float>> last_;
};

// Seed-aware play that also uses what is to come: a first pass over the
// seed noted where every egg would appear; on the second, with nothing on
// the field to catch, the finger is on the next egg's line before it shows.
class ForeknownFinger {
 public:
  explicit ForeknownFinger(std::vector<float> eggsToCome) : toCome_(std::move(eggsToCome)) {}

  void Steer(Scene& scene, ScriptedPointer& pointer) {
    const GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
    if (!catcher || !Camera::Main(scene))
      return;
    spawned_ += watcher_.NewEggs(scene).size();
    const auto c = catcher->transform().position();
    FallingEgg target;
    if (SoonestReachable(EggsOf(scene, true), c.x, c.y, 0, target))
      PutFinger(pointer, FingerAt(scene, target.x));
    else if (spawned_ < toCome_.size())
      PutFinger(pointer, FingerAt(scene, toCome_[spawned_]));
  }

 private:
  std::vector<float> toCome_;
  SpawnWatcher watcher_;
  std::size_t spawned_ = 0;
};

// The built-in bot with 2 to 3 pixels of noise on its finger and, once in
// a while, a press that changes nothing (where the catcher already is).
class NoisyBotFinger {
 public:
  NoisyBotFinger(Autoplay& bot, std::uint32_t seed) : bot_(bot), random_(seed) {}

  void Steer(Scene& scene, ScriptedPointer& pointer) {
    bot_.BeforeFrame(scene);
    ++frames_;
    if (pointer.held()) {
      std::uniform_real_distribution<float> size(2.0f, 3.0f);
      std::bernoulli_distribution side(0.5);
      Vector2 at = pointer.position();
      at.x += side(random_) ? size(random_) : -size(random_);
      pointer.MoveTo(at);
    } else if (frames_ % 97 == 0 && Spawner::Instance && Spawner::Instance->player) {
      pointer.Press(FingerAt(scene, Spawner::Instance->player->transform().position().x));
    }
  }

 private:
  Autoplay& bot_;
  std::mt19937 random_;
  long frames_ = 0;
};

enum class PlayStyle { HumanLike, SeedAware, NoisyBot, Foreknown };

// How a human-like finger plays (see HumanLikeFinger).
struct HumanPace {
  double reactionMedian = 0.25;
  float aimSpread = 0.35f;
  double fastestReaction = 0.16;
};

// One run played in `style` on a session seeded `seed`, as the game records
// it; nullopt when no run ended within 15 minutes of play.
inline std::optional<RunRecorder::Finished> PlayOneRun(PlayStyle style, std::uint32_t seed,
                                                       HumanPace pace = {}) {
  std::vector<float> eggsToCome;
  if (style == PlayStyle::Foreknown) {
    // The first pass: the seed played as it will be, noting every egg.
    RecordedSession first(seed);
    SpawnWatcher watcher;
    Scene& scene = *first.scene;
    first.Play(1, 60 * 60 * 15, {}, [&](int) {
      for (float x : watcher.NewEggs(scene))
        eggsToCome.push_back(x);
      SeedAwareFinger(scene, first.world.pointer);
    });
  }
  ForeknownFinger foreknown(eggsToCome);
  RecordedSession session(seed);
  HumanLikeFinger human(seed * 7 + 1, pace.reactionMedian, pace.aimSpread, pace.fastestReaction);
  NoisyBotFinger noisy(session.bot, seed);
  Scene& scene = *session.scene;
  session.Play(1, 60 * 60 * 15, {}, [&](int) {
    switch (style) {
      case PlayStyle::HumanLike:
        human.Steer(scene, session.world.pointer, 1.0 / 60.0);
        break;
      case PlayStyle::SeedAware:
        SeedAwareFinger(scene, session.world.pointer);
        break;
      case PlayStyle::NoisyBot:
        noisy.Steer(scene, session.world.pointer);
        break;
      case PlayStyle::Foreknown:
        foreknown.Steer(scene, session.world.pointer);
        break;
    }
  });
  if (session.runs.empty())
    return std::nullopt;
  return session.runs.front();
}

}  // namespace eggfall::test
