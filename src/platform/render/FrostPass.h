#pragma once

#include <string>

namespace sf {
class RenderTarget;
class Texture;
}  // namespace sf

namespace eggfall {

class AssetRegistry;

/// What the frost pass needs from the camera's frost component this frame.
struct FrostSettings {
  /// "_BlendAmount": 0 leaves the frame unchanged, 1 is full frost.
  float blendAmount = 0;
  float edgeSharpness = 1;
  float seeThroughness = 0.2f;
  float distortion = 0.1f;
  /// Asset names of the frost picture, its normal map and the shader.
  std::string frost = "frost";
  std::string normals = "frost_normals";
  std::string shader = "frost_shader";
};

/// The camera's frost overlay as a render pass: draws the rendered frame
/// into the destination through the frost shader, with "_BlendTex" and
/// "_BumpMap" set to the pictures and "_BlendAmount", "_EdgeSharpness",
/// "_SeeThroughness" and "_Distortion" from the settings. Without settings,
/// at blend amount 0 (which the shader leaves unchanged anyway) or without
/// shader support, the frame is copied as it is. Either way it replaces the
/// destination's pixels under the frame (no blending), through the
/// destination's current view.
class FrostPass {
 public:
  explicit FrostPass(AssetRegistry& assets) : assets_(assets) {}

  void Draw(const sf::Texture& frame, sf::RenderTarget& destination, const FrostSettings* frost);
  /// Runs the shader even at blend amount 0 (benchmarks measure the pass).
  void SetAlwaysOn(bool on) { alwaysOn_ = on; }
  /// True if the latest Draw went through the shader.
  bool shaded() const { return shaded_; }

 private:
  AssetRegistry& assets_;
  bool alwaysOn_ = false;
  bool shaded_ = false;
};

}  // namespace eggfall
