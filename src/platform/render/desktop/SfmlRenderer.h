#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/VertexArray.hpp>

#include "platform/core/Math.h"
#include "platform/render/TextLayout.h"

namespace sf {
class RenderTarget;
}

namespace eggfall {

class AssetRegistry;
class GameObject;
class Scene;
class SfmlTextLayout;
class SpriteRenderer;
class UiLayout;
struct Picture;
struct ScreenRect;

/// Draws a scene with SFML: the world as the main camera sees it (its
/// background, then every live sprite by sorting order, creation order
/// among equals), and the UI on top in hierarchy order: images (filled ones
/// cut from the left), labels from their glyph quads (so text effects show),
/// buttons greyed while not interactable, and a playing intro animation as
/// a fade in from black over its rectangle.
class SfmlRenderer {
 public:
  SfmlRenderer(AssetRegistry& assets, SfmlTextLayout* text) : assets_(assets), text_(text) {}

  /// The world into a picture of `size` pixels: the whole target, or the
  /// part of it `viewport` covers (fractions of the target, as sf::View
  /// takes them; the rest of the target is left as it is).
  void DrawWorld(const Scene& scene, sf::RenderTarget& target, Vector2 size,
                 const sf::FloatRect& viewport = {0, 0, 1, 1});
  /// The UI, laid out for a picture `height` pixels high, through the
  /// target's current view (which maps that picture's pixels, y down).
  void DrawUi(const UiLayout& layout, sf::RenderTarget& target, float height);
  /// Draw calls made for the world and UI since the world was last drawn.
  int drawCalls() const { return drawCalls_; }

 private:
  void DrawImage(GameObject& object, const ScreenRect& rect, sf::RenderTarget& target, float height,
                 bool dim);
  void DrawText(GameObject& object, const ScreenRect& rect, sf::RenderTarget& target, float height,
                float scale);
  /// The texture of a run-time picture, made on first use and dropped once
  /// the picture is gone.
  const sf::Texture& PictureTexture(const std::shared_ptr<const Picture>& picture);

  struct PictureEntry {
    std::weak_ptr<const Picture> picture;
    std::unique_ptr<sf::Texture> texture;
  };

  AssetRegistry& assets_;
  std::unordered_map<const Picture*, PictureEntry> pictures_;
  SfmlTextLayout* text_;
  sf::VertexArray batch_{sf::Triangles};
  int drawCalls_ = 0;
  std::vector<GlyphQuad> glyphs_;
  std::vector<Vector3> vertices_;
  sf::VertexArray quads_{sf::Triangles};
};

}  // namespace eggfall
