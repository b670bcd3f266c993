#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace eggfall {

class GameObject;
class Scene;

/// How a run was played, measured against what a person can do: what the
/// replay saw of the eggs on screen and where the recorded finger aimed.
struct PlayFigures {
  /// Caught eggs that came into view away from the aim with no other egg in
  /// view on their side of it (so a move that way was a move for them): how
  /// many, and how many the finger was already moving toward then.
  int loneEggs = 0;
  int anticipated = 0;
  /// Of those, the ones the finger first moved toward after they came into
  /// view, and how many of those moves began sooner than people react
  /// (`kFastReactionSeconds`).
  int reactions = 0;
  int fastReactions = 0;
  /// Eggs caught falling at `kFastFallSpeed` or more, and how far from the
  /// catcher's middle they were caught (root mean square, world units).
  int fastCatches = 0;
  double fastCatchOffsetRms = 0;
};

/// Human visual reaction times are about 0.2 s and rarely under 0.15 s.
inline constexpr double kFastReactionSeconds = 0.15;
/// From here up a person catches by eye, not to the pixel.
inline constexpr float kFastFallSpeed = 14.0f;

/// Why `figures` are not a person's play; empty when they could be.
std::vector<std::string> HumanLimitBreaches(const PlayFigures& figures);

/// Watches a replay frame by frame (before each frame's step, during live
/// play) and gathers the run's `PlayFigures`.
class PlayMeasures {
 public:
  /// `pointerX` and `held`: the recorded finger for the coming frame, in
  /// screen pixels; `seconds`: the frame's recorded time.
  void BeforeFrame(Scene& scene, float pointerX, float pointerY, bool held, float seconds);
  const PlayFigures& figures() const { return figures_; }

 private:
  struct Egg {
    float x = 0, y = 0, speed = 0;
    bool seen = false;         // has come into view
    double seenAt = 0;         // when
    bool lone = false;         // alone on its side of the aim, far from it
    bool anticipated = false;  // the finger was moving toward it already
    double movedAt = -1;       // the first move toward it after that
    int lastFrame = 0;
  };
  struct Aim {
    double at = 0;
    float x = 0;
  };
  float AimAgo(double seconds) const;
  void Finish(const Egg& egg, bool caught, float catcherX);

  std::unordered_map<const GameObject*, Egg> eggs_;
  std::deque<Aim> aims_;
  std::vector<GameObject*> found_;
  std::vector<Egg*> inView_;
  PlayFigures figures_;
  double offsetSquares_ = 0;
  double now_ = 0;
  int frame_ = 0;
  float lastAim_ = 0;
  float catcherY_ = 0;
  bool live_ = false;
};

}  // namespace eggfall
