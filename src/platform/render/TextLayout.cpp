/*
 * Turns UTF-8 text into positioned glyph boxes and finds a size, line breaks or a cut that make
 * text fit a width. Layout decodes the text and places one glyph per code point, newlines
 * included, around the box's centre with y up; GlyphCorners then turns the boxes into vertices.
 * Fit measures by running Layout on candidate lines, and its resulting text and size are meant to
 * be laid out again with the same alignment and width.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>

namespace eggfall {

// Never fails: a byte that starts no complete sequence becomes U+FFFD and decoding resumes at the
// next byte.
std::u32string DecodeUtf8(const std::string& utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
    // cannot lead.
    int extra = b < 0x80           ? 0
                : (b >> 5) == 0x6  ? 1
                : (b >> 4) == 0xE  ? 2
                : (b >> 3) == 0x1E ? 3
                                   : -1;
    // Catches a sequence cut off by the end of the text: a two-byte lead at index 4 of 5 bytes
    // gives 4 + 1 >= 5. The added 1 keeps a final ASCII byte from being refused.
    if (extra < 0 || i + extra >= utf8.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits. For E2 80 A6 that is 2, then 0x80, then 0x2026.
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
      // Skips the lead alone, so the byte that broke the sequence is decoded in its own right.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// Metrics from fixed proportions, with no font needed: at size 10 a letter advances 6 and its ink
// spans 0.5 to 5.5. Whitespace gets an advance but no ink.
TextLayout::Metrics TextLayout::GlyphMetrics(char32_t codepoint, float fontSize) const {
  Metrics m;
  m.advance = fontSize * 0.6f;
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
  const float lineHeight = LineSpacing(fontSize);
  // A trailing newline counts as an empty last line. Two lines spaced 12 apart at size 10 have
  // baselines at 6 - 3.6 = 2.4 and at -9.6.
  int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), U'\n'));
  // Baseline of the first line so the capitals of the block of lines sit
  // centred in the box.
  float baseline = lineHeight * static_cast<float>(lines - 1) / 2 - fontSize * 0.36f;

  std::size_t lineStart = 0;
  float pen = 0;
  char32_t previous = 0;
  // Lines are placed from x = 0 and shifted once their width is known. With a box of 100 and a
  // line of 40 the start moves to -50 (left), -20 (centre) or 10 (right).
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
    // The newline keeps an empty glyph so that indices match the code points; it is pushed before
    // finishLine so that it shifts with its own line.
    if (cp == U'\n') {
      q.min = q.max = {pen, baseline};
      out.push_back(q);
      finishLine(out.size());
      lineStart = out.size();
      pen = 0;
      previous = 0;
      baseline -= lineHeight;
      continue;
    }
    // Zero at the start of a line, where there is no pair to kern.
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
      q.font = m.font;
    } else {
      q.min = q.max = {pen, baseline};
    }
    out.push_back(q);
    pen += m.advance;
    previous = cp;
  }
  // The last line has no newline to finish it.
  finishLine(out.size());
}

// Measures from the leftmost to the rightmost ink over all lines. The first visible glyph sets
// both ends, so ink from 5 to 9 measures 4, not 9.
float InkWidth(const std::vector<GlyphQuad>& glyphs) {
  float lo = 0, hi = 0;
  bool any = false;
  for (const GlyphQuad& g : glyphs) {
    if (!g.visible)
      continue;
    lo = any ? std::min(lo, g.min.x) : g.min.x;
    hi = any ? std::max(hi, g.max.x) : g.max.x;
    any = true;
  }
  return any ? hi - lo : 0;
}

// Appends one to four bytes by range; 0x2026 becomes E2 80 A6. Surrogates and values from 0x110000
// up append nothing.
void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF)
      return;  // a lone surrogate is no character
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text)
    AppendUtf8(out, c);
  return out;
}

// Tries the full size first, then shrinks towards the floor, and cuts lines with an ellipsis only
// if that was not enough.
TextLayout::Fitted TextLayout::Fit(const std::string& utf8, float fontSize, float minFontSize,
                                   float width, int maxLines, UiText::Align align) const {
  std::vector<GlyphQuad> glyphs;
  // The room a line's ink takes in the box as it is aligned there: a line
  // fits when this is at most the box's width (a letter's ink may reach
  // past its advance, so the ink's own width alone is not enough).
  auto inkAt = [&](const std::u32string& text, float size) {
    Layout(EncodeUtf8(text), size, align, {width, size}, glyphs);
    float left = 0, right = 0;
    bool any = false;
    for (const GlyphQuad& g : glyphs)
      if (g.visible) {
        left = any ? std::min(left, g.min.x) : g.min.x;
        right = any ? std::max(right, g.max.x) : g.max.x;
        any = true;
      }
    if (!any)
      return 0.0f;
    const float half = width / 2;
    // The box starts at -half, so ink that sticks out on the left is added: at width 100, ink from
    // -52 to 40 needs 40 + 50 + 2 = 92. Right alignment mirrors this.
    if (align == UiText::Align::Left)
      return right + half + std::max(0.0f, -half - left);
    if (align == UiText::Align::Right)
      return half - left + std::max(0.0f, right - half);
    // Centring goes by advance, so ink can be lopsided: from -45 to 55 it is 100 wide but needs 2
    // * 55 = 110.
    return std::max({right - left, 2 * right, -2 * left});
  };
  Fitted fitted{utf8, fontSize};
  if (width <= 0 || fontSize <= 0)
    return fitted;
  const std::u32string text = DecodeUtf8(utf8);
  // The words go onto lines greedily; the last line takes what is left.
  const std::size_t lineCount = static_cast<std::size_t>(std::max(maxLines, 1));
  std::vector<std::u32string> lines;
  auto wrap = [&](float size) {
    lines.clear();
    // Text with its own line breaks is not wrapped again; it stays one entry and is measured as a
    // whole.
    if (lineCount == 1 || text.find(U'\n') != std::u32string::npos) {
      lines.push_back(text);
    } else {
      std::u32string line;
      std::size_t at = 0;
      while (at < text.size()) {
        const std::size_t space = std::min(text.find(U' ', at), text.size());
        const std::u32string word = text.substr(at, space - at);
        // Leading and repeated spaces give empty words, which wrapping drops.
        if (word.empty()) {
          at = space + 1;
          continue;
        }
        const std::u32string longer = line.empty() ? word : line + U' ' + word;
        // Breaks only while a further line is allowed: with two lines, one break happens and the
        // rest piles onto the second. A single word that is too wide stays whole on its line.
        if (!line.empty() && lines.size() + 1 < lineCount && inkAt(longer, size) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = longer;
        }
        at = space + 1;
      }
      lines.push_back(line);
    }
    for (const std::u32string& line : lines)
      if (inkAt(line, size) > width)
        return false;
    return true;
  };
  auto joined = [&] {
    std::u32string all;
    for (std::size_t i = 0; i < lines.size(); ++i)
      all += (i ? U"\n" : U"") + lines[i];
    return EncodeUtf8(all);
  };
  if (wrap(fontSize)) {
    fitted.text = joined();
    return fitted;
  }
  // Capped at fontSize so that fitting never enlarges the text.
  const float floor = minFontSize > 0 ? std::min(minFontSize, fontSize) : 0;
  // Glyphs are hinted at whole pixel sizes, so the width does not scale
  // exactly with the size: step down until it fits or the floor is reached.
  float size = fontSize;
  bool fits = false;
  // Each step shrinks by at least 3% unless the floor stops it: 125 wide in 100 takes size 20 to
  // 16. The step limit can end the search above the floor.
  for (int step = 0; step < 12 && !fits && size > floor; ++step) {
    float widest = 0;
    for (const std::u32string& line : lines)
      widest = std::max(widest, inkAt(line, size));
    const float ratio = widest > width ? width / widest : 0.97f;
    size = std::max(floor, size * std::min(ratio, 0.97f));
    // Wraps afresh, since a smaller size can break the lines elsewhere; the next step measures
    // these new lines.
    fits = wrap(size);
  }
  fitted.fontSize = size;
  if (!fits && size > 0) {
    // Still too wide at the smallest readable size: each line too wide is
    // the longest start of it that fits with the ellipsis after it.
    for (std::u32string& line : lines) {
      if (inkAt(line, size) <= width)
        continue;
      // Trailing spaces go, so the ellipsis sits right after the last word kept.
      auto cut = [&](std::size_t n) {
        std::u32string start = line.substr(0, n);
        while (!start.empty() && start.back() == U' ')
          start.pop_back();
        return start + U"\u2026";
      };
      std::size_t lo = 0, hi = line.size();
      while (lo < hi) {
        // Rounds up so that `lo = mid` makes progress: with lo 3 and hi 4, rounding down would
        // repeat 3 forever. If no character fits, lo stays 0 and only the ellipsis remains.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (inkAt(cut(mid), size) <= width)
          lo = mid;
        else
          hi = mid - 1;
      }
      line = cut(lo);
    }
  }
  fitted.text = joined();
  return fitted;
}

// Writes four corners for each glyph, going round from the bottom left by way of the top. An
// invisible glyph gives four equal points, so glyph i still starts at i * 4.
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
