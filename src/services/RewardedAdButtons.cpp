/*
 * Whenever it is enabled, looks up the button on its own object and, if AdManager exists, puts it
 * in the manager's single rewarded slot.
 */
#include "services/RewardedAdButtons.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UiWidgets.h"
#include "services/AdManager.h"

namespace eggfall {

void RewardedAdButtons::OnEnable() {
  adButton = gameObject().GetComponent<UiButton>();
  if (adButtonType != AdButtonType::REWARDED_CONTINUE &&
      adButtonType != AdButtonType::REWARDED_HEADSTART)
    return;
  if (AdManager::Instance)
    AdManager::Instance->rewardedButton = adButton;
}

}  // namespace eggfall
