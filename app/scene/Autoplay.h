#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/UiLayout.h"

namespace eggfall {

class GameObject;
class HouseAds;
class Scene;
class ScriptedPointer;

/// A bot that plays like a person: before each frame it decides where a
/// finger would be and moves the scripted pointer there, so every rule of
/// the game runs exactly as in a human game. It heads for the egg that will
/// land soonest, keeps clear of traps coming down near it, aims at the
/// mirror image under Drunky (which mirrors the steering). Between runs it
/// taps the screens' controls as a person would: on the main screen
/// "HeadStartButton" while tickets last and an ad is ready, else
/// "PlayButton"; "WatchButton" on the head-start and continue screens while
/// it can be pressed (else "NotNowButton" / "NoThanksButton" after a wait
/// for the ad to load); "PlayAgainButton" on the lose screen. A rewarded ad
/// is left to run out; an interstitial is closed with its close control. A
/// tap puts the pointer on the control's rectangle on screen
/// and lifts it there a few frames later, so the click goes through the
/// runner's pointer-to-button input like a finger's. Used for demos, soak
/// runs and benchmarks.
class Autoplay {
 public:
  explicit Autoplay(ScriptedPointer& pointer) : pointer_(pointer) {}

  /// Call before each frame (after the pointer's own frame start).
  void BeforeFrame(Scene& scene);
  /// Call after each frame: points scored in a frame count toward the best
  /// even when the game quits right after it.
  void AfterFrame();
  /// The house ads whose full-screen ads the bot waits out or closes.
  void SetAds(HouseAds* ads) { ads_ = ads; }

  /// Runs played (each time the catcher came on the field for a new run),
  /// and the best score any of them reached.
  int runsStarted() const { return runsStarted_; }
  int bestScore() const { return bestScore_; }
  /// Rewarded continues and head starts that put the catcher back on the
  /// field, and continue tickets spent.
  int continues() const { return continues_; }
  int headStarts() const { return headStarts_; }
  int ticketsUsed() const { return ticketsUsed_; }

  /// Soak runs: the bot also presses the pause button at random moments
  /// (now and then again while the resume countdown runs) and resumes after
  /// a while, and leaves some runs through the pause screen's MENU while an
  /// announcement or an event is up. It checks as it goes that every run
  /// starts from the start values (spawn values and catcher speed, which stay
  /// so until the first point), and that no event runs outside a run; each
  /// breach is logged as an error and counted.
  void EnableMischief(std::uint32_t seed);
  int pauses() const { return pauses_; }
  int pausesInResumeCountdown() const { return pausesInCountdown_; }
  int runsLeftDuringEvents() const { return runsLeftDuringEvents_; }
  int faults() const { return faults_; }

 private:
  struct Target {
    bool found = false;
    float x = 0;
  };
  void Steer(Scene& scene, GameObject& catcher);
  Target ChooseTarget(Scene& scene, float catcherX, float catcherY, float reach);
  void UseMenus(Scene& scene);
  static void Say(Scene& scene, const std::string& what);
  /// Waits out a full-screen ad, closing an interstitial; true while one is up.
  bool WatchAd(Scene& scene);
  /// The control a person would press on the screen that is up, or null
  /// while it is better to wait a moment.
  GameObject* MenuControl(Scene& scene, double idleSeconds);
  enum class Reward { None, Continue, HeadStart };
  /// Puts the finger down on the control (lifting a steering finger first);
  /// false when the control is not on screen.
  bool StartTap(Scene& scene, GameObject* control);
  /// Moves a tap in progress on; false when no tap is in progress.
  bool StepTap(Scene& scene);
  /// The soak run's pauses, stops and checks; true when it took the frame.
  bool Mischief(Scene& scene);
  void CheckRun(Scene& scene);
  void Fault(Scene& scene, const char* what);
  bool Chance(double perSecond);

  ScriptedPointer& pointer_;
  std::vector<GameObject*> falling_;
  UiLayout layout_;
  double idleSince_ = -1;
  // Frames the finger has been down on a control; -1 while not tapping.
  int tapFrames_ = -1;
  bool onField_ = false;
  int runsStarted_ = 0;
  int health_ = 0;
  int bestScore_ = 0;

  // A tap waiting for a steering finger to lift.
  GameObject* tapPending_ = nullptr;

  bool mischief_ = false;
  std::mt19937 random_;
  double pausedUntil_ = -1;  // real time to resume at; -1 while not paused by us
  bool leaveRun_ = false;    // the pause under way ends in MENU
  double leaveAt_ = -1;      // real time to press pause for leaving
  bool eventUpBefore_ = false;
  bool startChecked_ = false;
  int pauses_ = 0, pausesInCountdown_ = 0, runsLeftDuringEvents_ = 0, faults_ = 0;
  std::vector<const char*> faultsThisRun_;

  HouseAds* ads_ = nullptr;
  double adSince_ = -1;
  Reward pending_ = Reward::None;
  int lastTickets_ = -1;
  int continues_ = 0;
  int headStarts_ = 0;
  int ticketsUsed_ = 0;
};

}  // namespace eggfall
