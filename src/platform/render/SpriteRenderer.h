#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eggfall {

/// Draws a picture from the asset registry centred on its object, with the
/// object's world transform. Higher `sortingOrder` draws on top; equal orders
/// draw in creation order. Backends without a window ignore it.
class SpriteRenderer final : public ComponentBase<SpriteRenderer> {
 public:
  /// Asset name of the picture (e.g. "egg_white"); empty draws a plain quad.
  std::string sprite;
  Color color{255, 255, 255, 255};
  /// Size in world units at scale 1.
  Vector2 size{1, 1};
  int sortingOrder = 0;
  bool flipX = false;
};

}  // namespace eggfall
