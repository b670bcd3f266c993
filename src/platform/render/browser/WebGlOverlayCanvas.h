/*
 * Declares the canvas that overlay screens draw on, backed by a shared triangle batch. It is built
 * for a given picture size and then takes drawing calls, which reach the batch through two private
 * helpers for quads and fitted pictures.
 */
#pragma once

#include <vector>

#include "platform/render/OverlayCanvas.h"
#include "platform/render/browser/GlBatch.h"

namespace eggfall {

class BrowserAssets;
class StbTextLayout;

/// The outside services' screens drawn on WebGL, through the same calls
/// the desktop's canvas takes, in game pixels from the top left.
class WebGlOverlayCanvas final : public OverlayCanvas {
 public:
  // `batch` and `assets` are held by reference and `font` by pointer, so all three must outlive
  // the canvas. `font` may be null.
  WebGlOverlayCanvas(GlBatch& batch, BrowserAssets& assets, const StbTextLayout* font,
                     Vector2 size);

  void FillRect(const OverlayRect& rect, OverlayColor color) override;
  void OutlineRect(const OverlayRect& rect, OverlayColor color, float thickness) override;
  void Text(const std::string& utf8, const OverlayRect& rect, float pixelHeight, OverlayColor color,
            OverlayAlign align = OverlayAlign::Center) override;
  float TextWidth(const std::string& utf8, float pixelHeight) const override;
  void Sprite(const std::string& name, const OverlayRect& rect, OverlayColor tint = {}) override;
  void Picture(const std::string& path, const OverlayRect& rect) override;

 private:
  void Quad(const GlTexture* texture, const OverlayRect& at, float u0, float v0, float u1, float v1,
            OverlayColor color);
  void Fitted(const GlTexture* texture, int x, int y, int w, int h, const OverlayRect& rect,
              OverlayColor tint);

  GlBatch& batch_;
  BrowserAssets& assets_;
  const StbTextLayout* font_;
  // Scratch for the draw being built, kept as a member so its memory is reused.
  std::vector<GlVertex> vertices_;
};

}  // namespace eggfall
