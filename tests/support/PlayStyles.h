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

enum class PlayStyle { HumanLike, SeedAware, NoisyBot };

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
    }
  });
  if (session.runs.empty())
    return std::nullopt;
  return session.runs.front();
}

}  // namespace eggfall::test
