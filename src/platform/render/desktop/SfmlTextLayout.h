#pragma once

#include "platform/render/TextLayout.h"

namespace sf {
class Font;
}

namespace eggfall {

/// Lays labels out with the game's font, exactly as the window draws them.
/// Sizes are in the canvas's reference pixels; glyph pictures are taken at
/// the window's pixel size (`SetPixelScale`) so text stays sharp.
class SfmlTextLayout final : public TextLayout {
 public:
  explicit SfmlTextLayout(const sf::Font& font) : font_(font) {}

  /// Screen pixels per reference pixel; a change re-lays every label.
  void SetPixelScale(float scale);
  float pixelScale() const { return scale_; }
  /// The glyph page size used for labels of `fontSize`.
  unsigned CharacterSize(float fontSize) const;
  const sf::Font& font() const { return font_; }
  int revision() const override { return revision_; }

 protected:
  Metrics GlyphMetrics(char32_t codepoint, float fontSize) const override;
  float LineSpacing(float fontSize) const override;
  float Kerning(char32_t a, char32_t b, float fontSize) const override;

 private:
  const sf::Font& font_;
  float scale_ = 1;
  int revision_ = 0;
};

}  // namespace eggfall
