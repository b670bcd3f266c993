#include "platform/render/desktop/SfmlOverlayCanvas.h"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <algorithm>
#include <map>
#include <memory>

#include "platform/render/desktop/AssetRegistry.h"

namespace eggfall {

namespace {
sf::Color ToSf(OverlayColor c) {
  return sf::Color(c.r, c.g, c.b, c.a);
}

void FitInto(sf::Sprite& sprite, sf::Vector2i size, const OverlayRect& rect) {
  if (size.x <= 0 || size.y <= 0)
    return;
  const float scale = std::min(rect.width / size.x, rect.height / size.y);
  sprite.setScale(scale, scale);
  sprite.setPosition(rect.x + (rect.width - size.x * scale) / 2,
                     rect.y + (rect.height - size.y * scale) / 2);
}

void FitInto(sf::Sprite& sprite, const sf::Texture& texture, const OverlayRect& rect) {
  const sf::Vector2u size = texture.getSize();
  FitInto(sprite, sf::Vector2i(static_cast<int>(size.x), static_cast<int>(size.y)), rect);
}

// Pictures shown by path (avatars). Bounded: a long session of new paths
// must not grow without end.
std::map<std::string, std::unique_ptr<sf::Texture>>& PictureCache() {
  static std::map<std::string, std::unique_ptr<sf::Texture>> cache;
  return cache;
}
constexpr std::size_t kMaxCachedPictures = 64;
}  // namespace

void SfmlOverlayCanvas::FillRect(const OverlayRect& rect, OverlayColor color) {
  sf::RectangleShape shape({rect.width, rect.height});
  shape.setPosition(rect.x, rect.y);
  shape.setFillColor(ToSf(color));
  target_.draw(shape);
}

void SfmlOverlayCanvas::OutlineRect(const OverlayRect& rect, OverlayColor color, float thickness) {
  sf::RectangleShape shape({rect.width - 2 * thickness, rect.height - 2 * thickness});
  shape.setPosition(rect.x + thickness, rect.y + thickness);
  shape.setFillColor(sf::Color::Transparent);
  shape.setOutlineColor(ToSf(color));
  shape.setOutlineThickness(thickness);
  target_.draw(shape);
}

float SfmlOverlayCanvas::TextWidth(const std::string& utf8, float pixelHeight) const {
  if (!font_)
    return 0;
  sf::Text text(sf::String::fromUtf8(utf8.begin(), utf8.end()), *font_,
                static_cast<unsigned>(pixelHeight));
  return text.getLocalBounds().width;
}

void SfmlOverlayCanvas::Text(const std::string& utf8, const OverlayRect& rect, float pixelHeight,
                             OverlayColor color, OverlayAlign align) {
  if (!font_)
    return;
  sf::String str = sf::String::fromUtf8(utf8.begin(), utf8.end());
  sf::Text text(str, *font_, static_cast<unsigned>(pixelHeight));
  // Too wide for its box: cut it and say so, never spill over the frame.
  while (text.getLocalBounds().width > rect.width && str.getSize() > 0) {
    str.erase(str.getSize() - 1);
    text.setString(str + "...");
  }
  const sf::FloatRect bounds = text.getLocalBounds();
  float x = rect.x - bounds.left;
  if (align == OverlayAlign::Center)
    x += (rect.width - bounds.width) / 2;
  else if (align == OverlayAlign::Right)
    x += rect.width - bounds.width;
  // Centre on the font's cap height, so lines of different letters align.
  const float y = rect.y + (rect.height - pixelHeight) / 2 - pixelHeight * 0.1f;
  text.setPosition(x, y);
  text.setFillColor(ToSf(color));
  target_.draw(text);
}

void SfmlOverlayCanvas::Sprite(const std::string& name, const OverlayRect& rect,
                               OverlayColor tint) {
  const SpriteRegion region = assets_.Region(name);
  sf::Sprite sprite(*region.texture, region.rect);
  FitInto(sprite, {region.rect.width, region.rect.height}, rect);
  sprite.setColor(ToSf(tint));
  target_.draw(sprite);
}

void SfmlOverlayCanvas::Picture(const std::string& path, const OverlayRect& rect) {
  auto& cache = PictureCache();
  auto it = cache.find(path);
  if (it == cache.end()) {
    if (cache.size() >= kMaxCachedPictures)
      cache.clear();
    auto texture = std::make_unique<sf::Texture>();
    if (!texture->loadFromFile(path))
      texture.reset();
    else
      texture->setSmooth(true);
    it = cache.emplace(path, std::move(texture)).first;
  }
  if (!it->second)
    return;
  sf::Sprite sprite(*it->second);
  FitInto(sprite, *it->second, rect);
  target_.draw(sprite);
}

}  // namespace eggfall
