#pragma once

#include <vector>

#include "platform/core/Math.h"
#include "platform/render/TextLayout.h"
#include "platform/render/browser/GlBatch.h"

namespace eggfall {

class BrowserAssets;
class GameObject;
class Scene;
class StbTextLayout;
class UiLayout;
struct ScreenRect;

/// Draws a scene on WebGL as the desktop draws it: the world as the main
/// camera sees it (its background, then every live sprite by sorting order,
/// atlas sprites batched into one draw), and the UI on top in hierarchy
/// order: images (filled ones cut from the left), labels from their glyph
/// quads with their outline and shadow, buttons greyed while not
/// interactable, and a playing intro animation as a fade from black.
class WebGlRenderer {
 public:
  WebGlRenderer(GlBatch& batch, BrowserAssets& assets, StbTextLayout* text)
      : batch_(batch), assets_(assets), text_(text) {}

  /// The world into the whole viewport, a picture of `size` pixels.
  void DrawWorld(const Scene& scene, Vector2 size);
  /// The UI, laid out for a picture of `size` pixels.
  void DrawUi(const UiLayout& layout, Vector2 size);
  int drawCalls() const { return batch_.drawCalls(); }

 private:
  void DrawImage(GameObject& object, const ScreenRect& rect, float height, bool dim);
  void DrawText(GameObject& object, const ScreenRect& rect, float height, float scale);
  void Quad(const GlTexture* texture, float x, float y, float w, float h, float u0, float v0,
            float u1, float v1, Color color);

  GlBatch& batch_;
  BrowserAssets& assets_;
  StbTextLayout* text_;
  std::vector<GlVertex> vertices_;
  std::vector<GlyphQuad> glyphs_;
  std::vector<Vector3> corners_;
};

}  // namespace eggfall
