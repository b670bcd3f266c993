#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eggfall {

class TextGeometry;

/// Animates a text label by moving the corners of each character every
/// frame. The label's glyph quads are rebuilt from its text first, so
/// nothing accumulates between frames. Runs on game time: a paused game
/// holds the text still.
///
/// - `SWING`: each visible character's corners ripple by
///   sin/cos(x * 0.01 + 2t) * `strength` (amplitude, in the label's units).
/// - `WOBBLE`: every character, spaces included, moves as one by
///   (sin((t + i) * strength.x), cos((t + i) * strength.y)) (frequency, in
///   radians per second).
class TextEffect final : public ComponentBase<TextEffect> {
 public:
  enum class EffectType { SWING = 0, WOBBLE = 1 };

  /// The label animated: the glyph geometry of a UiText.
  TextGeometry* textComponent = nullptr;
  EffectType effectType = EffectType::SWING;
  Vector2 strength{10, 10};

  /// One frame of the effect at game time `t` (what OnFrame does).
  void Apply(float t);

 private:
  void OnCreate() override;
  void OnFrame() override;
  void RemapReferences(const CloneMap& map) override;

  void Swing(float t);
  void Wobble(float t);

  // WOBBLE's working copy of the label's mesh.
  std::vector<Vector3> vertices;
};

}  // namespace eggfall
