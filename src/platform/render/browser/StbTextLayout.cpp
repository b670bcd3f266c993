/*
 * Rasterises glyphs with stb_truetype into one texture page and answers size questions from the
 * same font. Bake is the centre: it returns a cached glyph or draws a new one into the page, and
 * both GlyphMetrics and PlaceLine go through it. GlyphMetrics converts to reference pixels with y
 * up for labels, while PlaceLine and LineWidth stay in screen pixels with y down. The cache, the
 * page's pen and the revision are mutable, so const measuring calls can upload texels and must run
 * with the GL context current.
 */
#include "platform/render/browser/StbTextLayout.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>

namespace eggfall {

namespace {
// The page is square, so one RGBA copy of it takes 2048 * 2048 * 4 bytes, 16 MiB.
constexpr int kPageSize = 2048;
// Empty texels around each glyph, so linear sampling never reads a neighbour.
constexpr int kPadding = 1;
}  // namespace

struct StbTextLayout::Font {
  stbtt_fontinfo info;
};

StbTextLayout::StbTextLayout(const std::vector<unsigned char>& font)
    : font_(std::make_unique<Font>()) {
  // The rasteriser keeps a pointer into these bytes rather than a copy. An empty vector is ruled
  // out first, so its data is never read.
  ok_ = !font.empty() &&
        stbtt_InitFont(&font_->info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)) != 0;
  std::vector<std::uint8_t> clear(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
  page_ = UploadTexture(clear.data(), kPageSize, kPageSize);
}

StbTextLayout::~StbTextLayout() {
  if (page_.id)
    glDeleteTextures(1, &page_.id);
}

void StbTextLayout::SetPixelScale(float scale) {
  // Metrics are divided by the scale, so zero and negative values are ignored. Glyphs already
  // baked stay cached, as they are keyed by pixel size and not by scale.
  if (scale > 0 && scale != scale_) {
    scale_ = scale;
    ++revision_;
  }
}

unsigned StbTextLayout::CharacterSize(float fontSize) const {
  // Whole sizes keep the cache small: 24 at a scale of 1.3 is 31.2 and bakes at 31.
  const float px = std::round(fontSize * scale_);
  return px < 1 ? 1u : static_cast<unsigned>(px);
}

// The returned reference points into the cache, and a later call that restarts the page clears it,
// so callers take what they need before baking again.
const StbTextLayout::Baked& StbTextLayout::Bake(char32_t codepoint, unsigned size) const {
  const auto key = std::make_pair(codepoint, size);
  if (auto it = baked_.find(key); it != baked_.end())
    return it->second;
  Baked b;
  if (!ok_)
    return baked_[key] = b;
  const float scale = stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(size));
  int advance = 0, bearing = 0;
  const int cp = static_cast<int>(codepoint);
  stbtt_GetCodepointHMetrics(&font_->info, cp, &advance, &bearing);
  b.advance = static_cast<float>(advance) * scale;
  stbtt_GetCodepointBitmapBox(&font_->info, cp, scale, scale, &b.x0, &b.y0, &b.x1, &b.y1);
  const int w = b.x1 - b.x0, h = b.y1 - b.y0;
  // Blank glyphs such as the space, and glyphs too big for the page, take no room there. They end
  // up with an empty box but keep their advance.
  if (w > 0 && h > 0 && w + 2 * kPadding <= kPageSize && h + 2 * kPadding <= kPageSize) {
    // A glyph of 20 x 30 takes a cell of 22 x 32. When its cell would pass the right edge, a new
    // shelf starts below the tallest cell of the current one.
    if (shelfX_ + w + 2 * kPadding > kPageSize) {
      shelfX_ = 0;
      shelfY_ += shelfHeight_;
      shelfHeight_ = 0;
    }
    if (shelfY_ + h + 2 * kPadding > kPageSize) {
      // The page is full: start it again; labels laid out before re-lay.
      std::vector<std::uint8_t> clear(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
      glBindTexture(GL_TEXTURE_2D, page_.id);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPageSize, kPageSize, GL_RGBA, GL_UNSIGNED_BYTE,
                      clear.data());
      baked_.clear();
      shelfX_ = shelfY_ = shelfHeight_ = 0;
      ++revision_;
    }
    std::vector<unsigned char> coverage(static_cast<std::size_t>(w) * h);
    stbtt_MakeCodepointBitmap(&font_->info, coverage.data(), w, h, w, scale, scale, cp);
    std::vector<std::uint8_t> rgba(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
      // White with the coverage as alpha, so multiplying by the vertex colour gives text of that
      // colour with smooth edges.
      rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
      rgba[i * 4 + 3] = coverage[i];
    }
    b.pageX = shelfX_ + kPadding;
    b.pageY = shelfY_ + kPadding;
    glBindTexture(GL_TEXTURE_2D, page_.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, b.pageX, b.pageY, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.data());
    shelfX_ += w + 2 * kPadding;
    shelfHeight_ = std::max(shelfHeight_, h + 2 * kPadding);
  } else {
    b.x1 = b.x0;
    b.y1 = b.y0;
  }
  return baked_[key] = b;
}

TextLayout::Metrics StbTextLayout::GlyphMetrics(char32_t codepoint, float fontSize) const {
  if (!ok_)
    return TextLayout::GlyphMetrics(codepoint, fontSize);
  const Baked& g = Bake(codepoint, CharacterSize(fontSize));
  // Undoes the pixel scale: at a scale of 2, a 24 label bakes at 48, and a box 30 pixels wide
  // reports 15.
  const float k = 1.0f / scale_;
  Metrics m;
  m.advance = g.advance * k;
  if (g.x1 > g.x0 && g.y1 > g.y0) {
    // The rasteriser's boxes run y down from the baseline; ours run y up.
    m.min = {static_cast<float>(g.x0) * k, -static_cast<float>(g.y1) * k};
    m.max = {static_cast<float>(g.x1) * k, -static_cast<float>(g.y0) * k};
    m.uvLeft = static_cast<float>(g.pageX);
    m.uvTop = static_cast<float>(g.pageY);
    m.uvWidth = static_cast<float>(g.x1 - g.x0);
    m.uvHeight = static_cast<float>(g.y1 - g.y0);
  }
  return m;
}

float StbTextLayout::LineSpacing(float fontSize) const {
  if (!ok_)
    return TextLayout::LineSpacing(fontSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font_->info, &ascent, &descent, &gap);
  const float scale =
      stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(CharacterSize(fontSize)));
  // stb_truetype gives the descent as a negative number below the baseline, so subtracting it adds
  // to the height: 800, -200 and a gap of 0 make 1000 font units.
  return static_cast<float>(ascent - descent + gap) * scale / scale_;
}

float StbTextLayout::Kerning(char32_t a, char32_t b, float fontSize) const {
  if (!ok_)
    return 0;
  const float scale =
      stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(CharacterSize(fontSize)));
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&font_->info, static_cast<int>(a),
                                                          static_cast<int>(b))) *
         scale / scale_;
}

std::vector<StbTextLayout::PlacedGlyph> StbTextLayout::PlaceLine(const std::u32string& text,
                                                                 unsigned pixelSize) const {
  std::vector<PlacedGlyph> out;
  float pen = 0;
  char32_t previous = 0;
  for (char32_t c : text) {
    // Kerning moves the pen before the glyph is placed; the first character has no predecessor and
    // gets none.
    if (previous && ok_) {
      const float scale =
          stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(pixelSize));
      pen += static_cast<float>(stbtt_GetCodepointKernAdvance(
                 &font_->info, static_cast<int>(previous), static_cast<int>(c))) *
             scale;
    }
    const Baked& g = Bake(c, pixelSize);
    // Blank glyphs add no quad, yet the pen still advances past them below.
    if (g.x1 > g.x0)
      out.push_back(
          {pen + static_cast<float>(g.x0), static_cast<float>(g.y0), pen + static_cast<float>(g.x1),
           static_cast<float>(g.y1), static_cast<float>(g.pageX), static_cast<float>(g.pageY),
           static_cast<float>(g.pageX + g.x1 - g.x0), static_cast<float>(g.pageY + g.y1 - g.y0)});
    pen += g.advance;
    previous = c;
  }
  return out;
}

float StbTextLayout::LineWidth(const std::u32string& text, unsigned pixelSize) const {
  const std::vector<PlacedGlyph> glyphs = PlaceLine(text, pixelSize);
  // Measures the ink from the first visible glyph's left edge to the last one's right edge, so
  // spaces at either end do not count and a blank line is 0 wide.
  return glyphs.empty() ? 0 : glyphs.back().x1 - glyphs.front().x0;
}

}  // namespace eggfall
