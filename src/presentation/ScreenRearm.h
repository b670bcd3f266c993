#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace eggfall {

class GameObject;

/// Sits on a screen whose parts hide themselves once done (the start
/// countdown hides itself when it runs out): when the screen closes, those
/// parts are made active again, so they run afresh the next time the screen
/// opens, whoever opens it.
class ScreenRearm final : public ComponentBase<ScreenRearm> {
 public:
  std::vector<GameObject*> objects;

 private:
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace eggfall
