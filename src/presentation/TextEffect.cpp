/*
 * Distorts a label's character quads every frame. OnFrame passes game time to Apply, which picks
 * Swing or Wobble; both rebuild the mesh, shift four corners per character and hand the result
 * back to the label. Swing edits the label's own vertices, mesh by mesh, while Wobble works on a
 * copy of the first mesh.
 */
#include "presentation/TextEffect.h"

#include <cmath>

#include "platform/core/FrameTime.h"
#include "platform/core/GameObject.h"
#include "platform/render/TextGeometry.h"

namespace eggfall {

void TextEffect::OnCreate() {
  // A label that is already set is kept; otherwise the one on this object is used.
  if (!textComponent)
    textComponent = gameObject().GetComponent<TextGeometry>();
}

void TextEffect::RemapReferences(const CloneMap& map) {
  map.Remap(textComponent);
}

void TextEffect::OnFrame() {
  Apply(static_cast<float>(time().time));
}

void TextEffect::Apply(float t) {
  if (!textComponent)
    return;
  switch (effectType) {
    case EffectType::SWING:
      Swing(t);
      break;
    case EffectType::WOBBLE:
      Wobble(t);
      break;
    default:
      break;
  }
}

void TextEffect::Swing(float t) {
  TextGeometry& label = *textComponent;
  label.ForceMeshUpdate();
  for (int i = 0; i < label.characterCount(); ++i) {
    const TextGeometry::CharacterInfo& info = label.characterInfo(i);
    if (!info.isVisible)
      continue;
    auto& verts = label.meshInfo(info.materialReferenceIndex).vertices;
    for (int j = 0; j < 4; ++j) {
      Vector3& v = verts[info.vertexIndex + j];
      // Both waves need the x from before the shift; otherwise the vertical wave would depend on
      // strength.x.
      const float x = v.x;
      v.x = x + std::sin(x * 0.01f + t * 2.0f) * strength.x;
      v.y = v.y + std::cos(x * 0.01f + t * 2.0f) * strength.y;
    }
  }
  for (int m = 0; m < label.meshCount(); ++m)
    label.UpdateGeometry(label.meshInfo(m).vertices, m);
}

void TextEffect::Wobble(float t) {
  TextGeometry& label = *textComponent;
  label.ForceMeshUpdate();
  if (label.meshCount() == 0)
    return;
  vertices = label.meshInfo(0).vertices;
  for (int i = 0; i < label.characterCount(); ++i) {
    // The index acts as a head start in seconds: at t 2, character 3 has the offset character 0
    // gets at t 5. The four corners share one offset, so the glyph keeps its shape.
    const float phase = t + static_cast<float>(i);
    const Vector3 offset{std::sin(phase * strength.x), std::cos(phase * strength.y), 0};
    const int index = label.characterInfo(i).vertexIndex;
    for (int j = 0; j < 4; ++j)
      vertices[index + j] = vertices[index + j] + offset;
  }
  label.UpdateGeometry(vertices, 0);
}

}  // namespace eggfall
