#pragma once

#include <vector>

namespace eggfall {

class GameObject;
class Scene;
class ScriptedPointer;

/// A bot that plays like a person: before each frame it decides where a
/// finger would be and moves the scripted pointer there, so every rule of
/// the game runs exactly as in a human game. It heads for the egg that will
/// land soonest, keeps clear of traps coming down near it, aims at the
/// mirror image under Drunky (which mirrors the steering), and starts a new
/// run from the menus when none is going. Used for demos, soak runs and
/// benchmarks.
class Autoplay {
 public:
  explicit Autoplay(ScriptedPointer& pointer) : pointer_(pointer) {}

  /// Call before each frame (after the pointer's own frame start).
  void BeforeFrame(Scene& scene);

  /// Runs the bot has started, and the best score it reached.
  int runsStarted() const { return runsStarted_; }
  int bestScore() const { return bestScore_; }

 private:
  struct Target {
    bool found = false;
    float x = 0;
  };
  void Steer(Scene& scene, GameObject& catcher);
  Target ChooseTarget(Scene& scene, float catcherX, float catcherY, float reach);
  void PressPlay(Scene& scene);

  ScriptedPointer& pointer_;
  std::vector<GameObject*> falling_;
  double idleSince_ = -1;
  int runsStarted_ = 0;
  int bestScore_ = 0;
};

}  // namespace eggfall
