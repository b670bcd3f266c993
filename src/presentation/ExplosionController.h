#pragma once

#include "platform/core/Component.h"

namespace eggfall {

/// Lets a one-shot effect object remove itself once it has played.
class ExplosionController final : public ComponentBase<ExplosionController> {
 public:
  /// Destroys this component's own object.
  void DestroyExplosion();
};

}  // namespace eggfall
