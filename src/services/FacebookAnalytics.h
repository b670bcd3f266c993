#pragma once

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
  /// 0 or 1. The scale before is not remembered.
  void OnHideUnity(bool isGameShown);

 private:
  void OnCreate() override;
  void OnAppPause(bool pauseStatus) override;
  void ActivateApp();

  LifeToken life_;
};

}  // namespace eggfall
