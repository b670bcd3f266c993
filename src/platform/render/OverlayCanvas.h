#pragma once

#include <string>

#include "platform/core/Math.h"

namespace sf {
class Font;
class RenderTarget;
}  // namespace sf

namespace eggfall {

class AssetRegistry;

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
class OverlayCanvas {
 public:
  OverlayCanvas(sf::RenderTarget& target, AssetRegistry& assets, const sf::Font* font, Vector2 size)
      : target_(target), assets_(assets), font_(font), size_(size) {}

  /// The game picture's size in pixels.
  Vector2 size() const { return size_; }

  void FillRect(const OverlayRect& rect, OverlayColor color);
  void OutlineRect(const OverlayRect& rect, OverlayColor color, float thickness);
  /// One line of text of `pixelHeight` character size, placed in `rect`
  /// by `align` and centred vertically; cut with "..." when too wide.
  void Text(const std::string& utf8, const OverlayRect& rect, float pixelHeight, OverlayColor color,
            OverlayAlign align = OverlayAlign::Center);
  /// Width in pixels the text would take.
  float TextWidth(const std::string& utf8, float pixelHeight) const;
  /// The named sprite from the assets folder ("sprites/<name>.png") fitted
  /// into `rect` keeping its aspect.
  void Sprite(const std::string& name, const OverlayRect& rect, OverlayColor tint = {});
  /// A picture file (a downloaded avatar, say) fitted into `rect`; nothing
  /// when it cannot be read. Files are cached by path.
  void Picture(const std::string& path, const OverlayRect& rect);

 private:
  sf::RenderTarget& target_;
  AssetRegistry& assets_;
  const sf::Font* font_;
  Vector2 size_;
};

}  // namespace eggfall
