/*
 * Measures glyphs at the window's pixel size and divides the results by scale_, so callers work in
 * reference pixels. Metrics, kerning, line spacing and GlyphPage share CharacterSize, so the
 * texture rectangles belong to the page that is drawn.
 */
#include "platform/render/desktop/SfmlTextLayout.h"

#include <SFML/Graphics/Font.hpp>
#include <cmath>

#include "platform/render/desktop/FontChain.h"

namespace eggfall {

// Zero, negative and NaN scales are ignored, which keeps the divisions by scale_ defined.
void SfmlTextLayout::SetPixelScale(float scale) {
  if (scale > 0 && scale != scale_) {
    scale_ = scale;
    ++revision_;
  }
}

unsigned SfmlTextLayout::CharacterSize(float fontSize) const {
  // At scale 1.5, size 15 gives 22.5 and rounds to 23.
  const float px = std::round(fontSize * scale_);
  return px < 1 ? 1u : static_cast<unsigned>(px);
}

TextLayout::Metrics SfmlTextLayout::GlyphMetrics(char32_t codepoint, float fontSize) const {
  const unsigned size = CharacterSize(fontSize);
  const std::size_t index = fonts_.FontFor(codepoint);
  const sf::Glyph& g = fonts_.font(index).getGlyph(codepoint, size, false);
  const float k = 1.0f / scale_;
  Metrics m;
  m.font = static_cast<std::uint8_t>(index);
  m.advance = g.advance * k;
  // A glyph without a box, such as a space, contributes just its advance.
  if (g.bounds.width > 0 && g.bounds.height > 0) {
    // SFML's bounds run y down from the baseline; ours run y up.
    m.min = {g.bounds.left * k, -(g.bounds.top + g.bounds.height) * k};
    // With k = 1, top -10 and height 12 give min y -2 and max y 10.
    m.max = {(g.bounds.left + g.bounds.width) * k, -g.bounds.top * k};
    m.uvLeft = static_cast<float>(g.textureRect.left);
    m.uvTop = static_cast<float>(g.textureRect.top);
    m.uvWidth = static_cast<float>(g.textureRect.width);
    m.uvHeight = static_cast<float>(g.textureRect.height);
  }
  return m;
}

float SfmlTextLayout::LineSpacing(float fontSize) const {
  // Font 0 sets the spacing even for lines holding fallback glyphs.
  return fonts_.font(0).getLineSpacing(CharacterSize(fontSize)) / scale_;
}

float SfmlTextLayout::Kerning(char32_t a, char32_t b, float fontSize) const {
  // Kerning pairs live inside one font.
  const std::size_t index = fonts_.FontFor(a);
  if (fonts_.FontFor(b) != index)
    return 0;
  return fonts_.font(index).getKerning(a, b, CharacterSize(fontSize)) / scale_;
}

const sf::Texture& SfmlTextLayout::GlyphPage(std::size_t index, float fontSize) const {
  return fonts_.font(index).getTexture(CharacterSize(fontSize));
}

}  // namespace eggfall
