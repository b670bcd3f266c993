#pragma once

#include <string>

#include "platform/render/OverlayCanvas.h"

namespace sf {
class Font;
class RenderTarget;
}  // namespace sf

namespace eggfall {

class AssetRegistry;

/// The overlays' canvas on an SFML render target, in the assets' font.
class SfmlOverlayCanvas final : public OverlayCanvas {
 public:
  SfmlOverlayCanvas(sf::RenderTarget& target, AssetRegistry& assets, const sf::Font* font,
                    Vector2 size)
      : OverlayCanvas(size), target_(target), assets_(assets), font_(font) {}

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
  const sf::Font* font_;
};

}  // namespace eggfall
