#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/LifeToken.h"

namespace eggfall {

/// Reports app activations to the social network: at start and at every
/// return to the foreground, initialising the SDK first when needed. While
/// the SDK's own screens cover the game, game time stands still.
class FacebookAnalytics final : public ComponentBase<FacebookAnalytics> {
 public:
  /// Initialisation finished (successfully or not).
  void InitCallback();
  /// The SDK's screens cover (false) or uncover (true) the game: time scale
  /// 0 while covered, then back to the scale from before the cover.
  void OnHideUnity(bool isGameShown);

 private:
  void OnCreate() override;
  void OnAppPause(bool pauseStatus) override;
  void ActivateApp();

  /// The time scale in force when the SDK's screens covered the game.
  std::optional<float> scaleBeforeCover_;
  LifeToken life_;
};

}  // namespace eggfall
