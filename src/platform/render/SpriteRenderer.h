#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eggfall {

/// Draws a picture from the asset registry centred on its object, with the
/// object's world transform. Higher `sortingOrder` draws on top; equal orders
/// draw in creation order. Backends without a window ignore it.
///
/// While live it is on its scene's `SpriteList`, so a renderer never walks
/// every component to find what to draw.
class SpriteRenderer final : public ComponentBase<SpriteRenderer> {
 public:
  /// Asset name of the picture (e.g. "egg_white"); empty draws a plain quad.
  std::string sprite;
  Color color{255, 255, 255, 255};
  /// Size in world units at scale 1.
  Vector2 size{1, 1};
  int sortingOrder = 0;
  bool flipX = false;

  /// Rises with every sprite renderer made, copies included: the order in
  /// which equal sorting orders draw.
  std::uint64_t creationSerial() const { return serial_.value; }

 private:
  // A copy is a new renderer: it takes the next number, not its original's.
  struct Serial {
    std::uint64_t value = Next();
    Serial() = default;
    Serial(const Serial&) : value(Next()) {}
    Serial& operator=(const Serial&) { return *this; }
    static std::uint64_t Next();
  };

  void OnEnable() override;
  void OnDisable() override;

  Serial serial_;
};

}  // namespace eggfall
