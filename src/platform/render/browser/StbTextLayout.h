#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/render/TextLayout.h"
#include "platform/render/browser/GlBatch.h"

namespace eggfall {

/// Lays labels out with the game's font through stb_truetype, exactly as the
/// browser draws them. Sizes are in the canvas's reference pixels; glyphs
/// are rasterised at the canvas's pixel size (`SetPixelScale`) into one
/// glyph page on the GL context, on first use. A full page is cleared and
/// every label re-lays itself (the revision changes).
class StbTextLayout final : public TextLayout {
 public:
  /// `font`: the TrueType file's bytes, kept alive by the caller.
  explicit StbTextLayout(const std::vector<unsigned char>& font);
  ~StbTextLayout() override;
  StbTextLayout(const StbTextLayout&) = delete;
  StbTextLayout& operator=(const StbTextLayout&) = delete;

  /// False when the bytes are no font the rasteriser reads.
  bool ok() const { return ok_; }
  /// Screen pixels per reference pixel; a change re-lays every label.
  void SetPixelScale(float scale);
  float pixelScale() const { return scale_; }
  /// The glyph page size used for labels of `fontSize`.
  unsigned CharacterSize(float fontSize) const;
  /// The page every glyph's texels refer to.
  const GlTexture& page() const { return page_; }
  int revision() const override { return revision_; }

  /// Pixel metrics of a line of text at `pixelSize` (the overlays' text).
  float LineWidth(const std::u32string& text, unsigned pixelSize) const;
  struct PlacedGlyph {
    float x0, y0, x1, y1;  // pixels, y down from the baseline's pen start
    float u0, v0, u1, v1;  // page texels
  };
  /// The glyphs of a line at `pixelSize`, pen from 0 on the baseline, y down.
  std::vector<PlacedGlyph> PlaceLine(const std::u32string& text, unsigned pixelSize) const;

 protected:
  Metrics GlyphMetrics(char32_t codepoint, float fontSize) const override;
  float LineSpacing(float fontSize) const override;
  float Kerning(char32_t a, char32_t b, float fontSize) const override;

 private:
  struct Baked {
    float advance = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box from the pen, y down
    int pageX = 0, pageY = 0;
  };
  const Baked& Bake(char32_t codepoint, unsigned size) const;

  struct Font;
  std::unique_ptr<Font> font_;
  bool ok_ = false;
  float scale_ = 1;
  mutable int revision_ = 0;
  mutable GlTexture page_;
  mutable std::map<std::pair<char32_t, unsigned>, Baked> baked_;
  // The page fills in shelves: the pen of the current one and its height.
  mutable int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

}  // namespace eggfall
