#pragma once

#include <functional>
#include <vector>

#include "platform/Component.h"

namespace eggfall {

/// A one-shot effect's clock: `lifetime` seconds of game time after its
/// object becomes active, it runs its end actions once (each given the
/// object it sits on, so copies of a template act on themselves). Typical
/// actions destroy a spent explosion or hide a countdown. Activating the
/// object again starts the clock again.
class EffectLifetime final : public ComponentBase<EffectLifetime> {
 public:
  float lifetime = 1.0f;
  std::vector<std::function<void(GameObject&)>> onEnd;

  /// Game seconds since the object last became active.
  float age() const { return age_; }

 private:
  void OnEnable() override {
    age_ = 0;
    ended_ = false;
  }
  void OnFrame() override;
  void RemapReferences(const CloneMap&) override {}

  float age_ = 0;
  bool ended_ = false;
};

}  // namespace eggfall
