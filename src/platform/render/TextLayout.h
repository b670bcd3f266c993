#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

/// One character of a laid-out label: its quad in the label's own pixels
/// (origin at the label rectangle's centre, y up) and where its picture sits
/// in the font's glyph page. Invisible characters (spaces, line breaks) get
/// an empty quad at their pen position.
struct GlyphQuad {
  char32_t codepoint = 0;
  bool visible = false;
  /// Which font of the layout's chain draws it (its glyph page); 0 is the
  /// game's font.
  std::uint8_t font = 0;
  Vector2 min{}, max{};
  /// Glyph page rectangle in texels (left, top, width, height); zero when
  /// the layout has no font.
  float uvLeft = 0, uvTop = 0, uvWidth = 0, uvHeight = 0;
};

/// Lays text out into per-character quads. The window backend lays out with
/// the game's font (so the quads are exactly what it draws); without one,
/// the fallback below gives a fixed, font-free layout with the same shape,
/// so headless runs and tests see the same API.
class TextLayout {
 public:
  virtual ~TextLayout() = default;
  /// Replaces `out` with the quads of `utf8` at `fontSize` pixels, aligned in
  /// a box `boxSize` wide and high (lines centred vertically).
  virtual void Layout(const std::string& utf8, float fontSize, UiText::Align align, Vector2 boxSize,
                      std::vector<GlyphQuad>& out) const;
  /// A label's text as it fits a box `width` wide, on up to `maxLines`
  /// lines (broken between words) and aligned by `align`: as it is when it
  /// fits; else drawn
  /// smaller, down to `minFontSize`; else at `minFontSize` with each line
  /// still too wide cut short with an ellipsis ("…"). A `minFontSize` of 0
  /// shrinks the text as far as it takes.
  struct Fitted {
    std::string text;
    float fontSize = 0;
  };
  Fitted Fit(const std::string& utf8, float fontSize, float minFontSize, float width,
             int maxLines = 1, UiText::Align align = UiText::Align::Left) const;
  /// Changes whenever earlier layouts went stale (the window's scale
  /// changed); labels re-lay themselves then.
  virtual int revision() const { return 0; }

 protected:
  /// Advance, glyph box and line height for one code point at `fontSize`;
  /// the fallback uses fixed proportions of the size.
  struct Metrics {
    float advance = 0;
    Vector2 min{}, max{};  // relative to the pen on the baseline, y up
    std::uint8_t font = 0;
    float uvLeft = 0, uvTop = 0, uvWidth = 0, uvHeight = 0;
  };
  virtual Metrics GlyphMetrics(char32_t codepoint, float fontSize) const;
  virtual float LineSpacing(float fontSize) const { return fontSize * 1.2f; }
  virtual float Kerning(char32_t, char32_t, float) const { return 0; }
};

/// Replaces `out` with the corners of every quad, four a character (bottom
/// left, top left, top right, bottom right): the vertices a label is drawn
/// from before any effect moves them.
void GlyphCorners(const std::vector<GlyphQuad>& glyphs, std::vector<Vector3>& out);

/// Width of the drawn characters of laid-out text (0 when none shows).
float InkWidth(const std::vector<GlyphQuad>& glyphs);

/// Appends one code point as UTF-8 (a lone surrogate or a value past
/// U+10FFFF is no character and adds nothing).
void AppendUtf8(std::string& text, char32_t c);
/// Code points to UTF-8.
std::string EncodeUtf8(const std::u32string& text);

/// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& utf8);

}  // namespace eggfall
