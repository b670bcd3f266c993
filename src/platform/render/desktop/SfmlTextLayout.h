#pragma once

#include "platform/render/TextLayout.h"

namespace sf {
class Font;
class Texture;
}  // namespace sf

namespace eggfall {

class FontChain;

/// Lays labels out with the game's font (and, character by character, the
/// fallback fonts after it), exactly as the window draws them.
/// Sizes are in the canvas's reference pixels; glyph pictures are taken at
/// the window's pixel size (`SetPixelScale`) so text stays sharp.
class SfmlTextLayout final : public TextLayout {
 public:
  explicit SfmlTextLayout(const FontChain& fonts) : fonts_(fonts) {}

  /// Screen pixels per reference pixel; a change re-lays every label.
  void SetPixelScale(float scale);
  float pixelScale() const { return scale_; }
  /// The glyph page size used for labels of `fontSize`.
  unsigned CharacterSize(float fontSize) const;
  const FontChain& fonts() const { return fonts_; }
  /// The glyph page of font `index` of the chain for labels of `fontSize`.
  const sf::Texture& GlyphPage(std::size_t index, float fontSize) const;
  int revision() const override { return revision_; }

 protected:
  Metrics GlyphMetrics(char32_t codepoint, float fontSize) const override;
  float LineSpacing(float fontSize) const override;
  float Kerning(char32_t a, char32_t b, float fontSize) const override;

 private:
  const FontChain& fonts_;
  float scale_ = 1;
  int revision_ = 0;
};

}  // namespace eggfall
