#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "playfield/ObstacleType.h"

namespace eggfall {

class ObjectPool;
class Rigidbody2D;

/// Everything that falls: ordinary eggs, traps, frozen eggs and frenzy eggs.
/// It falls straight down at `speed` and decides, on trigger contact with the
/// catcher ("Player") or the strip below it ("Ground"), what happens to the
/// run: score and combo, health, the special events and the score
/// achievements. Ordinary eggs and traps go back to the spawner's pools;
/// special eggs are destroyed.
///
/// The object carries the tag "Obstacle", a `Rigidbody2D` and a trigger
/// collider.
class Obstacle final : public ComponentBase<Obstacle> {
 public:
  /// Falling speed in world units per second of game time. The spawner sets
  /// it on release; events scale it while the object is in flight.
  float speed = 5;
  /// Fixed per template.
  ObstacleType obstacleType = ObstacleType::EGG;

  /// The combo cut of a caught trap or a missed egg: a meter of 16 or more
  /// loses 5, a smaller one falls to 1; the counter restarts and the combo
  /// display follows.
  static void ComboCut();
  /// The score and combo-fill display after a scoring contact.
  static void ScoreDisplayRefresh();
  /// The game-services identifiers (`GPGSIds` members) of the achievements
  /// whose score threshold (100, 500, 1000, 2500, 5000, 10000) `score` has
  /// reached, lowest first.
  static std::vector<const std::string*> AchievementsPassed(int score);
  /// Unlocks every achievement whose threshold `score` has reached that was
  /// not unlocked yet while signed in.
  static void CheckAchievements(int score);

 private:
  void OnFirstFrame() override;
  void OnEnable() override;
  void OnFrame() override;
  void OnTriggerContact(GameObject& other) override;
  void RemapReferences(const CloneMap&) override {}

  void CatchEgg();
  void CatchTrap();
  void LandTrap();
  void LandEgg();
  void ReturnToPool(ObjectPool* pool);

  Rigidbody2D* rb_ = nullptr;
  ObjectPool* eggPool_ = nullptr;
  ObjectPool* trapPool_ = nullptr;
};

}  // namespace eggfall
