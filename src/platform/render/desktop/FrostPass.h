#pragma once

#include <string>
#include <vector>

#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/System/Vector2.hpp>

namespace sf {
class RenderTarget;
class Shader;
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
///
/// The ice grows in from the densest parts of the frost picture, so at the
/// Frozen Eggs level most of the frame is untouched: the shader runs only
/// over the cells of a grid where the frost picture is dense enough to show
/// at this blend amount, and the rest is copied. The picture is the same as
/// the shader over the whole frame; a software rasteriser spends much less.
class FrostPass {
 public:
  explicit FrostPass(AssetRegistry& assets) : assets_(assets) {}

  void Draw(const sf::Texture& frame, sf::RenderTarget& destination, const FrostSettings* frost);
  /// True if Draw with these settings over a frame of `size` pixels would
  /// run the shader over any of it; false when it would only copy the frame
  /// (which a caller can spare by drawing the frame where it goes).
  bool Ices(const FrostSettings* frost, sf::Vector2u size);
  /// Runs the shader even at blend amount 0 (benchmarks measure the pass).
  void SetAlwaysOn(bool on) { alwaysOn_ = on; }
  /// Runs the shader over the whole frame rather than only where the frost
  /// can show (the tests compare the two).
  void SetWholeFrame(bool on) { wholeFrame_ = on; }
  /// True if the latest Draw ran the frost shader over any of the frame.
  bool shaded() const { return shaded_; }
  /// The share of the frame (0 to 1) the latest Draw ran the shader over.
  float shadedShare() const { return shadedShare_; }

 private:
  /// Cells across and down the frame.
  static constexpr int kCells = 32;

  /// The densest frost in each cell and its neighbours (a sample blends
  /// neighbouring texels, a small frame's mipmap many), read once from the
  /// frost picture.
  void MapDensity(const std::string& picture);
  /// Splits the frame into the cells the shader needs and the rest.
  void SplitCells(float threshold, float width, float height);
  /// The asset picture for the shader over a frame of `frame` pixels.
  const sf::Texture& Picture(const std::string& name, sf::Vector2u frame);
  /// The shader Draw runs with these settings, or null for a plain copy.
  sf::Shader* ShaderFor(const FrostSettings* frost);
  /// Splits a frame of `size` for these settings (blend amount and
  /// picture), reusing the latest split while they are the same.
  void Split(const FrostSettings& frost, sf::Vector2u size);

  AssetRegistry& assets_;
  bool alwaysOn_ = false;
  bool wholeFrame_ = false;
  bool shaded_ = false;
  float shadedShare_ = 0;
  std::string mapped_;
  std::vector<float> densest_;
  // The split of the latest frame, kept while nothing it depends on changes.
  float splitThreshold_ = -1, splitWidth_ = 0, splitHeight_ = 0;
  int icedCells_ = 0;
  sf::VertexArray iced_{sf::Triangles}, copied_{sf::Triangles};
};

}  // namespace eggfall
