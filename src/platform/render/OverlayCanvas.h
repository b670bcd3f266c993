#pragma once

#include <string>

#include "platform/core/Math.h"

namespace eggfall {

/// 8-bit RGBA, as the scene's colours.
struct OverlayColor {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

/// An axis-aligned rectangle in overlay pixels (origin top left).
struct OverlayRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vector2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
};

enum class OverlayAlign { Left, Center, Right };

/// What an overlay draws with: filled rectangles, text in the game's font and
/// pictures from the assets folder or from a file. Valid only inside
/// `Overlay::Draw`. Without a font (a broken assets folder) text is skipped.
/// The overlays themselves are headless; each window backend draws them
/// through a canvas of its own (`SfmlOverlayCanvas` on the desktop).
class OverlayCanvas {
 public:
  explicit OverlayCanvas(Vector2 size) : size_(size) {}
  virtual ~OverlayCanvas() = default;

  /// The game picture's size in pixels.
  Vector2 size() const { return size_; }

  virtual void FillRect(const OverlayRect& rect, OverlayColor color) = 0;
  virtual void OutlineRect(const OverlayRect& rect, OverlayColor color, float thickness) = 0;
  /// One line of text of `pixelHeight` character size, placed in `rect`
  /// by `align` and centred vertically; cut with "..." when too wide.
  virtual void Text(const std::string& utf8, const OverlayRect& rect, float pixelHeight,
                    OverlayColor color, OverlayAlign align = OverlayAlign::Center) = 0;
  /// Width in pixels the text would take.
  virtual float TextWidth(const std::string& utf8, float pixelHeight) const = 0;
  /// The end of `utf8` that fits `width` pixels (all of it when it fits):
  /// a text field shows where the typing goes, scrolled to its end.
  std::string TailThatFits(const std::string& utf8, float pixelHeight, float width) const;
  /// The named sprite from the assets folder ("sprites/<name>.png") fitted
  /// into `rect` keeping its aspect.
  virtual void Sprite(const std::string& name, const OverlayRect& rect, OverlayColor tint = {}) = 0;
  /// A picture file (a downloaded avatar, say) fitted into `rect`; nothing
  /// when it cannot be read. Files are cached by path.
  virtual void Picture(const std::string& path, const OverlayRect& rect) = 0;

 private:
  Vector2 size_;
};

}  // namespace eggfall
