#include "scene/PlayMeasures.h"

#include <cmath>
#include <cstdio>

#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"

namespace eggfall {

namespace {
// An egg counts as in view once its lower half has come below the view's top.
constexpr float kInViewMargin = 0.4f;
// An egg this far from the aim needs a move; this close, the aim is on it.
constexpr float kFarFromAim = 1.5f;
constexpr float kOnAim = 0.4f;
// A finger moving this far (world units) in one frame toward an egg moves
// for it; less is a hand's tremble.
constexpr float kMoveStep = 0.08f;
// How long after an egg came into view a first move toward it still counts
// as a reaction to it.
constexpr double kReactionWindow = 1.0;
// How long before an egg came into view the aim is looked at: one it is on
// when the egg shows, but was far from then, moved there unseen.
constexpr double kLookBack = 0.5;
constexpr double kAimHistory = 1.0;
// A missed egg falls on below the catcher; a caught one leaves at its height.
constexpr float kCatchBelow = 0.6f;
constexpr float kCatchAbove = 1.5f;

// Fewer samples than these say nothing about a run either way.
constexpr int kLeastReactions = 3;
constexpr double kMostFastReactionShare = 0.5;
constexpr int kLeastLoneEggs = 3;
constexpr double kMostAnticipatedShare = 0.5;
constexpr int kLeastFastCatches = 10;
constexpr double kLeastFastCatchOffset = 0.12;

float Toward(float from, float to) {
  return to >= from ? 1.0f : -1.0f;
}

std::string Share(int part, int whole) {
  return std::to_string(part) + " of " + std::to_string(whole);
}
}  // namespace

std::vector<std::string> HumanLimitBreaches(const PlayFigures& f) {
  std::vector<std::string> reasons;
  if (f.reactions >= kLeastReactions && f.fastReactions > kMostFastReactionShare * f.reactions)
    reasons.push_back(Share(f.fastReactions, f.reactions) +
                      " moves toward an egg began less than 150 ms after it came into view");
  if (f.loneEggs >= kLeastLoneEggs && f.anticipated > kMostAnticipatedShare * f.loneEggs)
    reasons.push_back(Share(f.anticipated, f.loneEggs) +
                      " eggs were moved toward before they came into view");
  if (f.fastCatches >= kLeastFastCatches && f.fastCatchOffsetRms < kLeastFastCatchOffset) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "%.3f", f.fastCatchOffsetRms);
    reasons.push_back(std::to_string(f.fastCatches) + " fast eggs caught within " + offset +
                      " of the catcher's middle");
  }
  return reasons;
}

float PlayMeasures::AimAgo(double seconds) const {
  for (auto a = aims_.rbegin(); a != aims_.rend(); ++a)
    if (a->at <= now_ - seconds)
      return a->x;
  return aims_.empty() ? lastAim_ : aims_.front().x;
}

void PlayMeasures::BeforeFrame(Scene& scene, float pointerX, float pointerY, bool held,
                               float seconds) {
  const GameManager* gm = GameManager::Instance;
  const GameObject* catcher = Spawner::Instance ? Spawner::Instance->player : nullptr;
  const Camera* cam = Camera::Main(scene);
  if (!gm || !catcher || !cam || !catcher->activeInHierarchy() || !gm->started ||
      scene.timeScale() <= 0) {
    // Between runs and while paused nothing is played; what was on screen
    // before says nothing of the play after it.
    eggs_.clear();
    aims_.clear();
    live_ = false;
    return;
  }
  const float top = cam->ViewportToWorldPoint({0, 1}).y;
  const float catcherX = catcher->transform().position().x;
  catcherY_ = catcher->transform().position().y;
  float aim = catcherX;
  if (held) {
    aim = cam->ScreenToWorldPoint({pointerX, pointerY}).x;
    if (Spawner::Instance->drunky)
      aim = -aim;  // the steering is mirrored
  }
  if (!live_)
    lastAim_ = aim;
  live_ = true;
  const float before = AimAgo(0.05);
  const float lookBack = AimAgo(kLookBack);
  const bool historyCovers = !aims_.empty() && aims_.front().at <= now_ - kLookBack;

  found_.clear();
  scene.FindObjectsWithTag("Obstacle", found_);
  inView_.clear();
  for (GameObject* o : found_) {
    const Obstacle* ob = o->GetComponent<Obstacle>();
    if (!o->activeInHierarchy() || !ob || ob->obstacleType != ObstacleType::EGG || ob->speed <= 0)
      continue;
    const auto p = o->transform().position();
    Egg& e = eggs_[o];
    if (e.lastFrame != frame_ - 1 || p.y > e.y + 1)
      e = Egg{};  // a new egg out of the pool
    e.x = p.x;
    e.y = p.y;
    e.speed = ob->speed;
    e.lastFrame = frame_;
    if (p.y < top + kInViewMargin && p.y > catcherY_ - kCatchBelow)
      inView_.push_back(&e);
  }
  for (Egg* e : inView_) {
    const float way = Toward(lastAim_, e->x);
    const bool movesToward = (aim - lastAim_) * way > kMoveStep;
    if (!e->seen) {
      e->seen = true;
      e->seenAt = now_;
      // Only an egg alone in view tells what the finger went for, and
      // when it could have known to: one far from the aim now, or one the
      // aim is on now but was far from a moment ago.
      bool alone = true;
      for (const Egg* other : inView_)
        if (other != e && other->seen)
          alone = false;
      const bool farNow = std::fabs(e->x - lastAim_) > kFarFromAim;
      const bool arrived = historyCovers && std::fabs(e->x - aim) < kOnAim &&
                           std::fabs(e->x - lookBack) > kFarFromAim;
      e->lone = alone && (farNow || arrived);
      if (e->lone && (arrived || (lastAim_ - before) * way > kMoveStep))
        e->anticipated = true;
      else if (e->lone && movesToward)
        e->movedAt = now_;
    } else if (e->lone && !e->anticipated && e->movedAt < 0 && now_ - e->seenAt < kReactionWindow &&
               movesToward) {
      e->movedAt = now_;
    }
  }
  for (auto it = eggs_.begin(); it != eggs_.end();) {
    if (it->second.lastFrame == frame_) {
      ++it;
      continue;
    }
    const Egg& e = it->second;
    Finish(e, e.y > catcherY_ - kCatchBelow && e.y < catcherY_ + kCatchAbove, catcherX);
    it = eggs_.erase(it);
  }
  aims_.push_back({now_, aim});
  while (!aims_.empty() && aims_.front().at < now_ - kAimHistory)
    aims_.pop_front();
  lastAim_ = aim;
  now_ += seconds;
  ++frame_;
}

void PlayMeasures::Finish(const Egg& e, bool caught, float catcherX) {
  if (!caught || !e.seen)
    return;
  if (e.lone) {
    ++figures_.loneEggs;
    if (e.anticipated)
      ++figures_.anticipated;
  }
  if (e.lone && e.movedAt >= 0) {
    ++figures_.reactions;
    if (e.movedAt - e.seenAt < kFastReactionSeconds)
      ++figures_.fastReactions;
  }
  if (e.speed >= kFastFallSpeed) {
    ++figures_.fastCatches;
    offsetSquares_ += (e.x - catcherX) * (e.x - catcherX);
    figures_.fastCatchOffsetRms = std::sqrt(offsetSquares_ / figures_.fastCatches);
  }
}

}  // namespace eggfall
