#pragma once

#include <string>

#include "platform/render/OverlayCanvas.h"
#include "platform/render/TextLayout.h"

namespace eggfall::socialui {

/// The pieces the social stand-in's screens are drawn from, in one look:
/// a dimmed game behind a white card with a blue header.

/// The card centred in a picture of `size`, `units` tall in card units; a
/// unit is the card's width / 480, so the card looks the same at any size.
struct Card {
  OverlayRect rect;
  float unit = 1;
  /// A rectangle inside the card, in card units from its top left.
  OverlayRect At(float x, float y, float width, float height) const {
    return {rect.x + x * unit, rect.y + y * unit, width * unit, height * unit};
  }
};
Card PlaceCard(Vector2 size, float units);

void DrawBackdrop(OverlayCanvas& canvas);
void DrawCard(OverlayCanvas& canvas, const Card& card, const std::string& title);
void DrawLabel(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
               const std::string& text, float units, OverlayAlign align = OverlayAlign::Left,
               OverlayColor color = {60, 66, 84, 255});
/// `text` broken between words onto up to `maxLines` lines of `rect`, left
/// aligned; the last line takes what is left, cut when too long.
void DrawLines(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
               const std::string& text, float units, int maxLines, OverlayColor color);
/// A one-line text field; a caret shows where typing goes while focused.
void DrawField(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
               const std::string& text, const std::string& placeholder, bool focused);
void DrawCheck(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
               const std::string& label, bool checked);
void DrawButton(OverlayCanvas& canvas, const Card& card, const OverlayRect& rect,
                const std::string& label, bool primary, bool enabled = true);

/// Removes the last character (not just its last byte).
void PopUtf8(std::string& text);
/// Characters, not bytes.
std::size_t Utf8Length(const std::string& text);

/// A press and a release on the same control make a click.
struct ClickTracker {
  int pressed = -1;
  void Down(int control) { pressed = control; }
  /// The control clicked, or -1.
  int Up(int control) {
    const int clicked = control == pressed ? control : -1;
    pressed = -1;
    return clicked;
  }
};

}  // namespace eggfall::socialui
