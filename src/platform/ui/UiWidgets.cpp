#include "platform/ui/UiWidgets.h"

#include "platform/core/FrameTime.h"

namespace eggfall {

void UiButton::Click() {
  if (!interactable || !isActiveAndEnabled())
    return;
  // An action may change this button's list (a screen rebuilding itself).
  const auto actions = onClick;
  for (const auto& action : actions)
    if (action)
      action();
}

void AnimationPlayer::Play() {
  playing_ = true;
  progress_ = 0;
  ++playCount_;
}

void AnimationPlayer::OnFrame() {
  if (!playing_)
    return;
  progress_ += length > 0 ? time().unscaledDeltaTime / length : 1;
  if (progress_ >= 1) {
    progress_ = 1;
    playing_ = false;
  }
}

}  // namespace eggfall
