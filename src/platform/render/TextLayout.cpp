/*
 * Turns UTF-8 text into one quad per code point, then into four corners per quad. Layout decodes
 * the text, walks a pen along each line from x = 0, and shifts the finished line into place once
 * its width is known. Metrics, line spacing and kerning come from virtual methods, so a
 * font-backed layout can reuse the same walk.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>

namespace eggfall {

std::u32string DecodeUtf8(const std::string& utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int extra = b < 0x80           ? 0
                : (b >> 5) == 0x6  ? 1
                : (b >> 4) == 0xE  ? 2
                : (b >> 3) == 0x1E ? 3
                                   : -1;
    // A sequence cut off by the end of the string is treated like a bad lead byte. One byte is
    // replaced and decoding resumes at the next, so a lone E2 82 at the end gives two U+FFFD.
    if (extra < 0 || i + extra >= utf8.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: the mask is 1F, 0F or 07 for one, two or three
    // extra bytes. C3 A9 gives 3, then 3 * 64 + 29 hex = E9.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c >> 6) != 0x2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

TextLayout::Metrics TextLayout::GlyphMetrics(char32_t codepoint, float fontSize) const {
  Metrics m;
  m.advance = fontSize * 0.6f;
  // Blanks keep an empty box, which Layout reads as invisible, but they still advance the pen.
  if (codepoint != U' ' && codepoint != U'\n' && codepoint != U'\t') {
    m.min = {fontSize * 0.05f, 0};
    m.max = {fontSize * 0.55f, fontSize * 0.7f};
  }
  return m;
}

void TextLayout::Layout(const std::string& utf8, float fontSize, UiText::Align align,
                        Vector2 boxSize, std::vector<GlyphQuad>& out) const {
  out.clear();
  const std::u32string text = DecodeUtf8(utf8);
  // With the fallback metrics, two lines at size 10 have a line height of 12 and baselines at 12 /
  // 2 - 3.6 = 2.4 and then -9.6.
  const float lineHeight = LineSpacing(fontSize);
  int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), U'\n'));
  // Baseline of the first line so the capitals of the block of lines sit
  // centred in the box.
  float baseline = lineHeight * static_cast<float>(lines - 1) / 2 - fontSize * 0.36f;

  std::size_t lineStart = 0;
  float pen = 0;
  char32_t previous = 0;
  // Two fallback characters at size 10 are 12 wide; in a box 100 wide their line starts at -50
  // (left), -6 (centre) or 38 (right).
  auto finishLine = [&](std::size_t end) {
    const float width = pen;
    float shift = -boxSize.x / 2;
    if (align == UiText::Align::Center)
      shift = -width / 2;
    else if (align == UiText::Align::Right)
      shift = boxSize.x / 2 - width;
    for (std::size_t k = lineStart; k < end; ++k) {
      out[k].min.x += shift;
      out[k].max.x += shift;
    }
  };
  for (char32_t cp : text) {
    GlyphQuad q;
    q.codepoint = cp;
    if (cp == U'\n') {
      // A line break gets a quad too, so glyph indices match code point indices. It is pushed
      // before finishLine so that it shifts with the line it ends.
      q.min = q.max = {pen, baseline};
      out.push_back(q);
      finishLine(out.size());
      lineStart = out.size();
      pen = 0;
      previous = 0;
      baseline -= lineHeight;
      continue;
    }
    // Zero at the start of a line, so no kerning is applied across a break.
    if (previous)
      pen += Kerning(previous, cp, fontSize);
    const Metrics m = GlyphMetrics(cp, fontSize);
    q.visible = m.max.x > m.min.x && m.max.y > m.min.y;
    if (q.visible) {
      q.min = {pen + m.min.x, baseline + m.min.y};
      q.max = {pen + m.max.x, baseline + m.max.y};
      q.uvLeft = m.uvLeft;
      q.uvTop = m.uvTop;
      q.uvWidth = m.uvWidth;
      q.uvHeight = m.uvHeight;
    } else {
      q.min = q.max = {pen, baseline};
    }
    out.push_back(q);
    pen += m.advance;
    previous = cp;
  }
  finishLine(out.size());
}

void GlyphCorners(const std::vector<GlyphQuad>& glyphs, std::vector<Vector3>& out) {
  out.resize(glyphs.size() * 4);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const GlyphQuad& g = glyphs[i];
    out[i * 4 + 0] = {g.min.x, g.min.y, 0};
    out[i * 4 + 1] = {g.min.x, g.max.y, 0};
    out[i * 4 + 2] = {g.max.x, g.max.y, 0};
    out[i * 4 + 3] = {g.max.x, g.min.y, 0};
  }
}

}  // namespace eggfall
