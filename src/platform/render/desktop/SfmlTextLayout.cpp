#include "platform/render/desktop/SfmlTextLayout.h"

#include <SFML/Graphics/Font.hpp>
#include <cmath>

namespace eggfall {

void SfmlTextLayout::SetPixelScale(float scale) {
  if (scale > 0 && scale != scale_) {
    scale_ = scale;
    ++revision_;
  }
}

unsigned SfmlTextLayout::CharacterSize(float fontSize) const {
  const float px = std::round(fontSize * scale_);
  return px < 1 ? 1u : static_cast<unsigned>(px);
}

TextLayout::Metrics SfmlTextLayout::GlyphMetrics(char32_t codepoint, float fontSize) const {
  const unsigned size = CharacterSize(fontSize);
  const sf::Glyph& g = font_.getGlyph(codepoint, size, false);
  const float k = 1.0f / scale_;
  Metrics m;
  m.advance = g.advance * k;
  if (g.bounds.width > 0 && g.bounds.height > 0) {
    // SFML's bounds run y down from the baseline; ours run y up.
    m.min = {g.bounds.left * k, -(g.bounds.top + g.bounds.height) * k};
    m.max = {(g.bounds.left + g.bounds.width) * k, -g.bounds.top * k};
    m.uvLeft = static_cast<float>(g.textureRect.left);
    m.uvTop = static_cast<float>(g.textureRect.top);
    m.uvWidth = static_cast<float>(g.textureRect.width);
    m.uvHeight = static_cast<float>(g.textureRect.height);
  }
  return m;
}

float SfmlTextLayout::LineSpacing(float fontSize) const {
  return font_.getLineSpacing(CharacterSize(fontSize)) / scale_;
}

float SfmlTextLayout::Kerning(char32_t a, char32_t b, float fontSize) const {
  return font_.getKerning(a, b, CharacterSize(fontSize)) / scale_;
}

}  // namespace eggfall
