/*
 * Draws overlay boxes, text, sprites and picture files straight onto the SFML target, in call
 * order, so later calls cover earlier ones. Text is first shaped into runs of one font each, then
 * measured, shortened if needed and moved into its box as a whole. Pictures loaded by path sit in
 * a cache shared by every canvas, while named sprites come from the asset registry.
 */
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
#include "platform/render/desktop/FontChain.h"

namespace eggfall {

namespace {
sf::Color ToSf(OverlayColor c) {
  return sf::Color(c.r, c.g, c.b, c.a);
}

// Scales evenly by the tighter side and centres the rest: a 200 x 100 picture in a 100 x 100 box
// gets scale 0.5 and is drawn 100 x 50, 25 below the top. The early return avoids dividing by a
// zero size.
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
// Failed loads take up entries too, and reaching the limit empties the whole cache.
constexpr std::size_t kMaxCachedPictures = 64;
}  // namespace

void SfmlOverlayCanvas::FillRect(const OverlayRect& rect, OverlayColor color) {
  sf::RectangleShape shape({rect.width, rect.height});
  shape.setPosition(rect.x, rect.y);
  shape.setFillColor(ToSf(color));
  target_.draw(shape);
}

void SfmlOverlayCanvas::OutlineRect(const OverlayRect& rect, OverlayColor color, float thickness) {
  // SFML grows a positive outline outwards from the shape, so the shape is inset by the thickness
  // to keep the border inside `rect`: 100 x 50 with thickness 2 becomes 96 x 46, moved in by 2.
  sf::RectangleShape shape({rect.width - 2 * thickness, rect.height - 2 * thickness});
  shape.setPosition(rect.x + thickness, rect.y + thickness);
  shape.setFillColor(sf::Color::Transparent);
  shape.setOutlineColor(ToSf(color));
  shape.setOutlineThickness(thickness);
  target_.draw(shape);
}

// Lays the runs out from pen position 0 and joins their boxes into one. It uses `fonts_`
// unchecked, so callers test it for null first.
SfmlOverlayCanvas::Line SfmlOverlayCanvas::Shape(const sf::String& str, float pixelHeight) const {
  Line line;
  // The fraction is dropped: a height of 18.7 is shaped at 18.
  const unsigned size = static_cast<unsigned>(pixelHeight);
  float pen = 0;
  bool any = false;
  // One piece of text per run of characters one font draws, side by side.
  std::size_t start = 0;
  while (start < str.getSize()) {
    const std::size_t font = fonts_->FontFor(str[start]);
    std::size_t end = start + 1;
    while (end < str.getSize() && fonts_->FontFor(str[end]) == font)
      ++end;
    sf::Text run(str.substring(start, end - start), fonts_->font(font), size);
    run.setPosition(pen, 0);
    const sf::FloatRect b = run.getGlobalBounds();
    // A run without ink, such as one of spaces, must not stretch the box, but it still moves the
    // pen below.
    if (b.width > 0) {
      if (!any) {
        line.bounds = b;
      } else {
        const float right = std::max(line.bounds.left + line.bounds.width, b.left + b.width);
        const float bottom = std::max(line.bounds.top + line.bounds.height, b.top + b.height);
        line.bounds.left = std::min(line.bounds.left, b.left);
        line.bounds.top = std::min(line.bounds.top, b.top);
        line.bounds.width = right - line.bounds.left;
        line.bounds.height = bottom - line.bounds.top;
      }
      any = true;
    }
    // The position after the run's last character already includes the run's own offset, so it
    // replaces the pen instead of being added to it.
    pen = run.findCharacterPos(end - start).x;
    line.runs.push_back(std::move(run));
    start = end;
  }
  return line;
}

float SfmlOverlayCanvas::TextWidth(const std::string& utf8, float pixelHeight) const {
  if (!fonts_)
    return 0;
  return Shape(sf::String::fromUtf8(utf8.begin(), utf8.end()), pixelHeight).bounds.width;
}

void SfmlOverlayCanvas::Text(const std::string& utf8, const OverlayRect& rect, float pixelHeight,
                             OverlayColor color, OverlayAlign align) {
  if (!fonts_)
    return;
  // Decoded to whole code points, so the cutting below cannot split a UTF-8 sequence.
  sf::String str = sf::String::fromUtf8(utf8.begin(), utf8.end());
  Line line = Shape(str, pixelHeight);
  // Too wide for its box: cut it and say so, never spill over the frame.
  while (line.bounds.width > rect.width && str.getSize() > 0) {
    // `str` never holds the dots; they are added only for shaping, so each pass removes one real
    // character.
    str.erase(str.getSize() - 1);
    line = Shape(str + "...", pixelHeight);
  }
  const sf::FloatRect bounds = line.bounds;
  // Taking off the box's left edge lines up the ink rather than the pen origin. Centred, 60 wide
  // ink in a 100 wide box at x 10 starts at 30.
  float x = rect.x - bounds.left;
  if (align == OverlayAlign::Center)
    x += (rect.width - bounds.width) / 2;
  else if (align == OverlayAlign::Right)
    x += rect.width - bounds.width;
  // Centre on the font's cap height, so lines of different letters align.
  const float y = rect.y + (rect.height - pixelHeight) / 2 - pixelHeight * 0.1f;
  for (sf::Text& run : line.runs) {
    // Shape placed the runs relative to each other, so the same shift for all keeps their spacing.
    run.move(x, y);
    run.setFillColor(ToSf(color));
    target_.draw(run);
  }
}

void SfmlOverlayCanvas::Sprite(const std::string& name, const OverlayRect& rect,
                               OverlayColor tint) {
  const SpriteRegion region = assets_.Region(name);
  sf::Sprite sprite(*region.texture, region.rect);
  // Fitted by the region's size, because the texture may be an atlas far larger than this sprite.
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
    // A failed load is stored as null, so a bad path is not read from disk again on every draw; it
    // is retried only after the cache has been emptied.
    it = cache.emplace(path, std::move(texture)).first;
  }
  if (!it->second)
    return;
  sf::Sprite sprite(*it->second);
  FitInto(sprite, *it->second, rect);
  target_.draw(sprite);
}

}  // namespace eggfall
