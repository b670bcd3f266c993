#pragma once

#include "platform/core/Component.h"

namespace eggfall {

class UiButton;

/// On each rewarded button: when enabled, it makes its button the current
/// rewarded button and says which reward it stands for. The button enabled
/// last is the current one.
class RewardedAdButtons final : public ComponentBase<RewardedAdButtons> {
 public:
  enum class AdButtonType { REWARDED_CONTINUE = 0, REWARDED_HEADSTART = 1 };

  /// Scene setting: the reward this button asks for.
  AdButtonType adButtonType = AdButtonType::REWARDED_CONTINUE;
  /// The button on the same object, taken each time this is enabled.
  UiButton* adButton = nullptr;

 private:
  void OnEnable() override;
};

}  // namespace eggfall
