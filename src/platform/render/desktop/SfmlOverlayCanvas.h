#pragma once

#include <string>

#include "platform/render/OverlayCanvas.h"

#include <vector>

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/System/String.hpp>

namespace sf {
class RenderTarget;
}  // namespace sf

namespace eggfall {

class AssetRegistry;
class FontChain;

/// The overlays' canvas on an SFML render target, in the assets' fonts
/// (the game's, then the fallbacks, chosen per character).
class SfmlOverlayCanvas final : public OverlayCanvas {
 public:
  SfmlOverlayCanvas(sf::RenderTarget& target, AssetRegistry& assets, const FontChain* fonts,
                    Vector2 size)
      : OverlayCanvas(size), target_(target), assets_(assets), fonts_(fonts) {}

  void FillRect(const OverlayRect& rect, OverlayColor color) override;
  void OutlineRect(const OverlayRect& rect, OverlayColor color, float thickness) override;
  void Text(const std::string& utf8, const OverlayRect& rect, float pixelHeight, OverlayColor color,
            OverlayAlign align) override;
  float TextWidth(const std::string& utf8, float pixelHeight) const override;
  void Sprite(const std::string& name, const OverlayRect& rect, OverlayColor tint) override;
  void Picture(const std::string& path, const OverlayRect& rect) override;

 private:
  sf::RenderTarget& target_;
  AssetRegistry& assets_;
  // A line of text as pieces, one a font, and the box of its ink.
  struct Line {
    std::vector<sf::Text> runs;
    sf::FloatRect bounds;
  };
  Line Shape(const sf::String& str, float pixelHeight) const;

  const FontChain* fonts_;
};

}  // namespace eggfall
