#pragma once

#include <string>

#include "platform/core/Component.h"

namespace eggfall {

/// The frost overlay on the main camera: a full-screen pass that blends a
/// frost picture over the rendered image. The spawner drives `FrostAmount`
/// every frame (up to 0.3 while Frozen Eggs runs, back to 0 after); the
/// window backend's render pass reads the other fields.
///
/// The shader takes the textures "_BlendTex" (`Frost`) and "_BumpMap"
/// (`FrostNormals`) and the floats "_BlendAmount", "_EdgeSharpness",
/// "_SeeThroughness" and "_Distortion".
class FrostEffect final : public ComponentBase<FrostEffect> {
 public:
  /// Current frost strength; clamped to 0..1 when used.
  float FrostAmount = 0.5f;
  float EdgeSharpness = 1;
  /// Blend amount at `FrostAmount` 0 and 1.
  float minFrost = 0;
  float maxFrost = 1;
  float seethroughness = 0.2f;
  float distortion = 0.1f;
  /// Asset names of the frost picture, its normal map and the shader.
  std::string Frost = "frost";
  std::string FrostNormals = "frost_normals";
  std::string Shader = "frost_shader";

  /// "_BlendAmount" for the pass: minFrost + clamp01(FrostAmount) ×
  /// (maxFrost − minFrost), clamped to 0..1. 0 leaves the image unchanged.
  float BlendAmount() const;

 private:
  void RemapReferences(const CloneMap&) override {}
};

}  // namespace eggfall
