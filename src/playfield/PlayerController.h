#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eggfall {

class GameData;
class GameObject;

/// The catcher at the bottom of the play field. While the finger is held
/// below the steering limit it slides horizontally toward the finger's x, at
/// most `gameData->playerSpeed` world units per frame (a per-frame step, not
/// scaled by frame time); under Drunky it heads for the mirror image of the
/// finger about world x = 0. It never moves vertically and has no momentum.
///
/// It also keeps the Grow Down and Lazyness effect objects on the catcher
/// while those events run, and hides them when the catcher is deactivated.
class PlayerController final : public ComponentBase<PlayerController> {
 public:
  /// A finger at this world y or above does not steer.
  static constexpr float kSteeringLimitY = 7.5f;

  /// Written every frame: true while the time scale is not 0.
  bool canMove = true;
  /// The shared player record (source of `playerSpeed`).
  GameData* gameData = nullptr;
  GameObject* growDownEffect = nullptr;
  GameObject* lazynessEffect = nullptr;

  /// The finger's last world position seen while steering was allowed.
  Vector2 mousePosition() const { return mousePos_; }

 private:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;

  Vector2 mousePos_{};
  // Found once: a lookup by tag every frame would allocate.
  const class Camera* mainCamera_ = nullptr;
};

}  // namespace eggfall
