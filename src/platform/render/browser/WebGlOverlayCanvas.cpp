/*
 * Draws rectangles, text and pictures for overlay screens as alpha-blended triangles, each call
 * going to the batch at once, so later calls paint over earlier ones. The constructor sets the
 * batch's pixel transform, and the drawing calls rely on it still being in place. Rectangles and
 * pictures end in Quad, sprites and files passing through Fitted first, while Text builds one list
 * for its whole line. The vertex list is a shared scratch buffer that is refilled for each draw.
 */
#include "platform/render/browser/WebGlOverlayCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/TextLayout.h"
#include "platform/render/browser/BrowserAssets.h"
#include "platform/render/browser/StbTextLayout.h"

namespace eggfall {

namespace {
GlVertex Corner(float x, float y, float u, float v, OverlayColor c) {
  return {x, y, u, v, c.r, c.g, c.b, c.a};
}
// Drops the fraction, so 18.9 bakes at 18, and keeps at least 1 so that the rasteriser gets a
// usable size.
unsigned PixelSize(float pixelHeight) {
  return pixelHeight < 1 ? 1u : static_cast<unsigned>(pixelHeight);
}
}  // namespace

WebGlOverlayCanvas::WebGlOverlayCanvas(GlBatch& batch, BrowserAssets& assets,
                                       const StbTextLayout* font, Vector2 size)
    : OverlayCanvas(size),
      batch_(batch),
      assets_(assets),
      font_(font && font->ok() ? font : nullptr) {
  batch_.SetPixelTransform(size.x, size.y);
}

void WebGlOverlayCanvas::Quad(const GlTexture* texture, const OverlayRect& at, float u0, float v0,
                              float u1, float v1, OverlayColor color) {
  vertices_.clear();
  const GlVertex tl = Corner(at.x, at.y, u0, v0, color),
                 bl = Corner(at.x, at.y + at.height, u0, v1, color),
                 tr = Corner(at.x + at.width, at.y, u1, v0, color),
                 br = Corner(at.x + at.width, at.y + at.height, u1, v1, color);
  // Two triangles that share the edge from bottom left to top right.
  vertices_.insert(vertices_.end(), {tl, bl, tr, bl, tr, br});
  batch_.Draw(texture, vertices_, GlBlend::Alpha);
}

void WebGlOverlayCanvas::FillRect(const OverlayRect& rect, OverlayColor color) {
  Quad(nullptr, rect, 0, 0, 0, 0, color);
}

void WebGlOverlayCanvas::OutlineRect(const OverlayRect& rect, OverlayColor color, float thickness) {
  // The outline lies inside the rectangle, as the desktop's does.
  FillRect({rect.x, rect.y, rect.width, thickness}, color);
  FillRect({rect.x, rect.y + rect.height - thickness, rect.width, thickness}, color);
  // The sides stop short of the top and bottom bars, so a translucent colour is not blended twice
  // in the corners. For a height of 50 and a thickness of 2 they are 46 high.
  FillRect({rect.x, rect.y + thickness, thickness, rect.height - 2 * thickness}, color);
  FillRect(
      {rect.x + rect.width - thickness, rect.y + thickness, thickness, rect.height - 2 * thickness},
      color);
}

float WebGlOverlayCanvas::TextWidth(const std::string& utf8, float pixelHeight) const {
  return font_ ? font_->LineWidth(DecodeUtf8(utf8), PixelSize(pixelHeight)) : 0;
}

// Lays out one line, cut to the box's width if needed. Text 20 high in a box 40 high at y 0 has
// its baseline at 10 - 2 + 20 = 28.
void WebGlOverlayCanvas::Text(const std::string& utf8, const OverlayRect& rect, float pixelHeight,
                              OverlayColor color, OverlayAlign align) {
  if (!font_)
    return;
  const unsigned size = PixelSize(pixelHeight);
  std::u32string text = DecodeUtf8(utf8);
  // Too wide for its box: cut it and say so, never spill over the frame.
  std::u32string shown = text;
  // Cuts decoded characters, not bytes, so a multi-byte UTF-8 sequence is never split. The dots
  // are measured along with the rest.
  while (!text.empty() && font_->LineWidth(shown, size) > rect.width) {
    text.pop_back();
    shown = text + U"...";
  }
  const std::vector<StbTextLayout::PlacedGlyph> glyphs = font_->PlaceLine(shown, size);
  if (glyphs.empty())
    return;
  const float left = glyphs.front().x0, width = glyphs.back().x1 - left;
  // Takes off the first glyph's offset from the pen, so alignment works on the ink. In a box at x
  // 10 and 200 wide, ink 120 wide that starts at 3 gives x = 7 + 40 = 47 when centred, and the ink
  // runs from 50 to 170.
  float x = rect.x - left;
  if (align == OverlayAlign::Center)
    x += (rect.width - width) / 2;
  else if (align == OverlayAlign::Right)
    x += rect.width - width;
  // The first line's baseline one character size under the text's top, as
  // on the desktop, the text centred on the font's cap height.
  const float baseline =
      rect.y + (rect.height - pixelHeight) / 2 - pixelHeight * 0.1f + static_cast<float>(size);
  vertices_.clear();
  for (const StbTextLayout::PlacedGlyph& g : glyphs) {
    const GlVertex tl = Corner(x + g.x0, baseline + g.y0, g.u0, g.v0, color),
                   bl = Corner(x + g.x0, baseline + g.y1, g.u0, g.v1, color),
                   tr = Corner(x + g.x1, baseline + g.y0, g.u1, g.v0, color),
                   br = Corner(x + g.x1, baseline + g.y1, g.u1, g.v1, color);
    vertices_.insert(vertices_.end(), {tl, bl, tr, bl, tr, br});
  }
  batch_.Draw(&font_->page(), vertices_, GlBlend::Alpha);
}

void WebGlOverlayCanvas::Fitted(const GlTexture* texture, int x, int y, int w, int h,
                                const OverlayRect& rect, OverlayColor tint) {
  // Also keeps the divisions below away from zero sizes.
  if (!texture || w <= 0 || h <= 0)
    return;
  // The smaller ratio keeps the proportions and fits both sides: 100 x 50 in a 200 x 200 box
  // scales by 2 to 200 x 100, with 50 left above and below.
  const float scale =
      std::min(rect.width / static_cast<float>(w), rect.height / static_cast<float>(h));
  const float dw = static_cast<float>(w) * scale, dh = static_cast<float>(h) * scale;
  Quad(texture, {rect.x + (rect.width - dw) / 2, rect.y + (rect.height - dh) / 2, dw, dh},
       static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
       static_cast<float>(y + h), tint);
}

void WebGlOverlayCanvas::Sprite(const std::string& name, const OverlayRect& rect,
                                OverlayColor tint) {
  const GlRegion r = assets_.Region(name);
  Fitted(r.texture, r.x, r.y, r.width, r.height, rect, tint);
}

void WebGlOverlayCanvas::Picture(const std::string& path, const OverlayRect& rect) {
  if (const GlTexture* t = assets_.FileTexture(path))
    Fitted(t, 0, 0, t->width, t->height, rect, {});
}

}  // namespace eggfall
