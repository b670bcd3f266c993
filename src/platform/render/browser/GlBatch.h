#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

namespace eggfall {

/// A texture on the GL context: its name and size in texels.
struct GlTexture {
  GLuint id = 0;
  int width = 0;
  int height = 0;
};

/// One corner of a triangle: a position in the pass's coordinates, a texel
/// of the bound texture (texels, not 0..1) and a colour the texel is
/// multiplied by.
struct GlVertex {
  float x = 0, y = 0;
  float u = 0, v = 0;
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

enum class GlBlend { Alpha, None };

/// Triangle lists on WebGL: one shader (texel times vertex colour), one
/// vertex buffer, the affine map from the pass's coordinates to the
/// viewport set per pass. Textured and plain quads share the shader: plain
/// ones sample a white texel.
class GlBatch {
 public:
  /// Compiles the shader; false (with the GL log in `error`) when it fails.
  bool Init(std::string* error);

  /// Maps pass coordinates (x, y) to clip space as
  /// (ax * x + bx * y + cx, ay * x + by * y + cy).
  void SetTransform(float ax, float bx, float cx, float ay, float by, float cy);
  /// Pixels of a `width` x `height` picture, y down from the top left.
  void SetPixelTransform(float width, float height);
  /// Draws the triangles with the texture (null: plain colour); counts a call.
  void Draw(const GlTexture* texture, const std::vector<GlVertex>& vertices, GlBlend blend);

  const GlTexture& white() const { return white_; }
  int drawCalls() const { return drawCalls_; }
  void ResetDrawCalls() { drawCalls_ = 0; }

 private:
  GLuint program_ = 0;
  GLuint buffer_ = 0;
  GLint transformRow0_ = -1, transformRow1_ = -1, texelSize_ = -1, sampler_ = -1;
  GLint position_ = -1, texel_ = -1, color_ = -1;
  GlTexture white_;
  int drawCalls_ = 0;
};

/// Uploads RGBA pixels (top row first) as a texture that samples linearly
/// and clamps at its edges (WebGL 1 allows any size so).
GlTexture UploadTexture(const std::uint8_t* rgba, int width, int height);

}  // namespace eggfall
