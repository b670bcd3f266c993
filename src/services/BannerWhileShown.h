#pragma once

#include "platform/core/Component.h"

namespace eggfall {

/// On a screen that carries the banner: the banner shows while the screen
/// is up and hides when it goes (a run never has a banner over the field).
class BannerWhileShown final : public ComponentBase<BannerWhileShown> {
 private:
  void OnEnable() override;
  void OnFirstFrame() override;
  void OnDisable() override;
  bool firstFrameDone_ = false;
};

}  // namespace eggfall
