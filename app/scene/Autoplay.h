#pragma once

#include <vector>

#include "platform/ui/UiLayout.h"

namespace eggfall {

class GameObject;
class Scene;
class ScriptedPointer;

/// A bot that plays like a person: before each frame it decides where a
/// finger would be and moves the scripted pointer there, so every rule of
/// the game runs exactly as in a human game. It heads for the egg that will
/// land soonest, keeps clear of traps coming down near it, aims at the
/// mirror image under Drunky (which mirrors the steering). Between runs it
/// taps the screens' controls as a person would: "PlayButton" on the main
/// screen, "NoThanksButton" on the continue screen, "PlayAgainButton" on the
/// lose screen. A tap puts the pointer on the control's rectangle on screen
/// and lifts it there a few frames later, so the click goes through the
/// runner's pointer-to-button input like a finger's. Used for demos, soak
/// runs and benchmarks.
class Autoplay {
 public:
  explicit Autoplay(ScriptedPointer& pointer) : pointer_(pointer) {}

  /// Call before each frame (after the pointer's own frame start).
  void BeforeFrame(Scene& scene);

  /// Runs played (each time the catcher came on the field for a new run),
  /// and the best score any of them reached.
  int runsStarted() const { return runsStarted_; }
  int bestScore() const { return bestScore_; }

 private:
  struct Target {
    bool found = false;
    float x = 0;
  };
  void Steer(Scene& scene, GameObject& catcher);
  Target ChooseTarget(Scene& scene, float catcherX, float catcherY, float reach);
  void UseMenus(Scene& scene);
  /// The control a person would press on the screen that is up, or null.
  static GameObject* MenuControl();

  ScriptedPointer& pointer_;
  std::vector<GameObject*> falling_;
  UiLayout layout_;
  double idleSince_ = -1;
  // Frames the finger has been down on a control; -1 while not tapping.
  int tapFrames_ = -1;
  bool onField_ = false;
  int runsStarted_ = 0;
  int bestScore_ = 0;
};

}  // namespace eggfall
