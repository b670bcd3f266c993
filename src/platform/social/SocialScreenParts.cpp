/*
 * Places a card in the picture and paints the widgets on it, with two helpers for editing UTF-8
 * text. `PlaceCard` comes first: it fixes the scale that the other card functions use to turn font
 * sizes, insets and strokes into pixels. Widget rectangles arrive already in pixels, normally from
 * `Card::At`, while text sizes are still in card units. Nothing is kept between calls, so a screen
 * is repainted whole, backdrop first, then card, then its contents.
 */
#include "platform/social/SocialScreenParts.h"

#include <algorithm>
#include <vector>

namespace eggfall::socialui {

namespace {
constexpr OverlayColor kHeader{59, 89, 152, 255};
constexpr OverlayColor kInk{30, 34, 46, 255};
constexpr OverlayColor kFaint{150, 156, 170, 255};
}  // namespace

// The width decides the scale unless the card would then be too tall. A 540 by 960 picture with
// 600 units gives width 486, unit 1.0125 and height 607.5, which fits. At 1920 by 540 the width is
// capped at 560 and the height would be 700, over the 518.4 allowed, so the unit drops to 0.864.
Card PlaceCard(Vector2 size, float units) {
  Card card;
  const float width = std::min(size.x * 0.9f, 560.0f);
  card.unit = width / 480.0f;
  float height = units * card.unit;
  if (height > size.y * 0.96f) {
    // A very wide window: shrink to its height instead.
    card.unit = size.y * 0.96f / units;
    height = units * card.unit;
  }
  // Taken from the final unit, not from `width`, which is out of date once the card has been
  // shrunk to the height.
  const float w = 480.0f * card.unit;
  card.rect = {(size.x - w) / 2, (size.y - height) / 2, w, height};
  return card;
}

void DrawBackdrop(OverlayCanvas& canvas) {
  canvas.FillRect({0, 0, canvas.size().x, canvas.size().y}, {8, 10, 20, 190});
}

void DrawCard(OverlayCanvas& canvas, const Card& card, const std::string& title) {
  canvas.FillRect(card.rect, {255, 255, 255, 255});
  const OverlayRect header = card.At(0, 0, 480, 64);
  canvas.FillRect(header, kHeader);
  canvas.Text(title, card.At(20, 0, 440, 64), 30 * card.unit, {255, 255, 255, 255});
}

void DrawLabel(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
               const std::string& text, float units, OverlayAlign align, OverlayColor color) {
  canvas.Text(text, rect, units * card.unit, color, align);
}

// Fills lines greedily, measuring each candidate line at the size it will be drawn. A word wider
// than the rectangle still gets placed, because an empty line accepts anything.
void DrawLines(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
               const std::string& text, float units, int maxLines, OverlayColor color) {
  const float size = units * card.unit;
  // Line height comes from the room for `maxLines`, not from the lines used, so short texts keep
  // the same spacing. The `max` avoids dividing by zero.
  const float line = rect.height / static_cast<float>(std::max(maxLines, 1));
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  while (at < text.size()) {
    // With no space left, `find` returns `npos`; the clamp makes the rest of the text the last
    // word, and `at` then passes the end and stops the loop. Repeated spaces yield empty words,
    // which are skipped, so they collapse into one.
    const std::size_t space = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, space - at);
    at = space + 1;
    if (word.empty())
      continue;
    // Fetched anew for each word, because `push_back` may reallocate the vector and leave an older
    // reference dangling.
    std::string& last = lines.back();
    const std::string longer = last.empty() ? word : last + " " + word;
    // The last line takes what is left (the canvas cuts it with "...").
    if (!last.empty() && static_cast<int>(lines.size()) < maxLines &&
        canvas.TextWidth(longer, size) > rect.width)
      lines.push_back(word);
    else
      last = longer;
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    canvas.Text(lines[i], {rect.x, rect.y + line * static_cast<float>(i), rect.width, line}, size,
                color, OverlayAlign::Left);
}

void DrawField(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
               const std::string& text, const std::string& placeholder, bool focused) {
  canvas.FillRect(rect, {244, 246, 250, 255});
  canvas.OutlineRect(rect, focused ? kHeader : OverlayColor{200, 204, 214, 255},
                     (focused ? 3.0f : 1.5f) * card.unit);
  const OverlayRect inner{rect.x + 12 * card.unit, rect.y, rect.width - 24 * card.unit,
                          rect.height};
  const float size = 26 * card.unit;
  if (text.empty() && !focused) {
    canvas.Text(placeholder, inner, size, kFaint, OverlayAlign::Left);
    return;
  }
  if (!focused) {
    canvas.Text(text, inner, size, kInk, OverlayAlign::Left);
    return;
  }
  // Typing goes on at the end: a text longer than the field scrolls so its
  // end and the caret after it stay in view.
  const float caretRoom = 6 * card.unit;
  const std::string shown = canvas.TailThatFits(text, size, inner.width - caretRoom);
  canvas.Text(shown, inner, size, kInk, OverlayAlign::Left);
  // The caret follows the part actually shown, not the full text. Its 2 unit gap and 2.5 unit
  // width fit in the 6 units held back above.
  const float x = inner.x + canvas.TextWidth(shown, size) + 2 * card.unit;
  canvas.FillRect({x, rect.y + rect.height * 0.2f, 2.5f * card.unit, rect.height * 0.6f}, kInk);
}

void DrawCheck(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
               const std::string& label, bool checked) {
  // The box is scaled from the row height and centred in it, so a 42 unit row gets a box of 29.4
  // units.
  const float box = rect.height * 0.7f;
  const OverlayRect square{rect.x, rect.y + (rect.height - box) / 2, box, box};
  canvas.FillRect(square, checked ? kHeader : OverlayColor{255, 255, 255, 255});
  canvas.OutlineRect(square, kHeader, 2.5f * card.unit);
  if (checked)
    canvas.Text("\u2713", square, box * 0.9f, {255, 255, 255, 255});
  canvas.Text(label, {rect.x + box + 14 * card.unit, rect.y, rect.width - box, rect.height},
              24 * card.unit, kInk, OverlayAlign::Left);
}

void DrawButton(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
                const std::string& label, bool primary, bool enabled) {
  OverlayColor fill = primary ? kHeader : OverlayColor{228, 231, 238, 255};
  OverlayColor ink = primary ? OverlayColor{255, 255, 255, 255} : kInk;
  // Being disabled overrides both colours, so a primary button greys out as well. This changes
  // only the look; the caller has to ignore the click.
  if (!enabled) {
    fill = {205, 208, 216, 255};
    ink = {250, 250, 252, 255};
  }
  canvas.FillRect(rect, fill);
  canvas.Text(label, rect, 26 * card.unit, ink);
}

// Bytes of the form 10xxxxxx continue a character, so popping goes on until a byte of another
// form, the character's first, has gone. For "é" (C3 A9) it removes A9, then C3, and stops. Empty
// text is left alone.
void PopUtf8(std::string& text) {
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80)
      break;
  }
}

// Counts the bytes that begin a character, by the same test as `PopUtf8`, so one pop from valid
// text lowers the result by one.
std::size_t Utf8Length(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace eggfall::socialui
