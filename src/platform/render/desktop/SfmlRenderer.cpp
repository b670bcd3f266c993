#include "platform/render/desktop/SfmlRenderer.h"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Picture.h"
#include "platform/render/SpriteList.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextGeometry.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/SfmlTextLayout.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

namespace {
sf::Color ToSf(Color c, float alpha = 1) {
  return {c.r, c.g, c.b, static_cast<sf::Uint8>(c.a * Clamp01(alpha))};
}

// Sets every pixel of the viewport's part of the target to `color`, alpha
// included, as a clear would; a clear would also reach past the viewport.
void Fill(sf::RenderTarget& target, sf::Color color, const sf::FloatRect& viewport) {
  if (viewport == sf::FloatRect(0, 0, 1, 1)) {
    target.clear(color);
    return;
  }
  sf::View unit(sf::FloatRect(0, 0, 1, 1));
  unit.setViewport(viewport);
  target.setView(unit);
  sf::RectangleShape all({1, 1});
  all.setFillColor(color);
  target.draw(all, sf::BlendNone);
}
}  // namespace

void SfmlRenderer::DrawWorld(const Scene& scene, sf::RenderTarget& target, Vector2 size,
                             const sf::FloatRect& viewport) {
  const Camera* camera = Camera::Main(scene);
  drawCalls_ = 0;
  if (!camera) {
    Fill(target, sf::Color::Black, viewport);
    target.setView(target.getDefaultView());
    return;
  }
  Fill(target, ToSf(camera->background), viewport);
  const float h = camera->orthographicSize * 2;
  const float w = size.y > 0 ? h * size.x / size.y : h;
  const Transform& eye = camera->gameObject().transform();
  const Vector3 at = eye.position();
  // World y runs up; a view of negative height turns SFML's y-down round.
  sf::View view({at.x, at.y}, {w, -h});
  view.setRotation(-eye.rotation());
  view.setViewport(viewport);
  target.setView(view);

  // Consecutive sprites on the same texture (or none, for plain quads) and
  // blending go out as one triangle list; the corners are placed exactly as
  // a single sprite's would be.
  batch_.clear();
  const sf::Texture* batchTexture = nullptr;
  sf::BlendMode batchBlend = sf::BlendAlpha;
  auto flush = [&] {
    if (batch_.getVertexCount() == 0)
      return;
    sf::RenderStates states(batchBlend);
    states.texture = batchTexture;
    target.draw(batch_, states);
    ++drawCalls_;
    batch_.clear();
  };
  const float pixelsPerUnit = h > 0 ? size.y / h : 0;
  SpriteList* list = SpriteList::Of(scene);
  static const std::vector<SpriteRenderer*> none;
  for (const SpriteRenderer* s : list ? list->Sorted() : none) {
    const Transform& t = s->gameObject().transform();
    const Vector3 scale = t.lossyScale();
    const Vector3 p = t.position();
    const Vector2 world{s->size.x * scale.x, s->size.y * scale.y};
    // Sprites packed in the atlas share its texture, so they batch whatever
    // picture each one shows.
    SpriteRegion region = s->sprite.empty() ? SpriteRegion{} : assets_.Region(s->sprite);
    sf::BlendMode blend = sf::BlendAlpha;
    if (region.own && std::abs(world.x) * pixelsPerUnit >= static_cast<float>(region.rect.width) &&
        std::abs(world.y) * pixelsPerUnit >= static_cast<float>(region.rect.height)) {
      // A picture of its own drawn magnified (the backdrop): the same
      // pixels from the picture without mipmaps, and an opaque one needs no
      // blending; both spare the software rasteriser most of its work.
      region.texture = &assets_.FullSizeTexture(s->sprite);
      if (s->color.a == 255 && assets_.Opaque(s->sprite))
        blend = sf::BlendNone;
    }
    const sf::Texture* texture = region.texture;
    if (texture != batchTexture || !(blend == batchBlend)) {
      flush();
      batchTexture = texture;
      batchBlend = blend;
    }
    sf::Transformable place;
    place.setPosition(p.x, p.y);
    place.setRotation(t.rotation());
    sf::Vector2f extent;
    if (texture) {
      extent = {static_cast<float>(region.rect.width), static_cast<float>(region.rect.height)};
      place.setOrigin(extent.x / 2.0f, extent.y / 2.0f);
      // Pictures are stored top row first: flip them upright in the y-up view.
      place.setScale((s->flipX ? -1 : 1) * world.x / extent.x, -world.y / extent.y);
    } else {
      extent = {world.x, world.y};
      place.setOrigin(world.x / 2, world.y / 2);
    }
    const sf::Transform& m = place.getTransform();
    const sf::Color color = ToSf(s->color);
    const float u0 = texture ? static_cast<float>(region.rect.left) : 0;
    const float v0 = texture ? static_cast<float>(region.rect.top) : 0;
    const float u1 = texture ? u0 + extent.x : 0, v1 = texture ? v0 + extent.y : 0;
    const sf::Vertex tl(m.transformPoint(0, 0), color, {u0, v0});
    const sf::Vertex bl(m.transformPoint(0, extent.y), color, {u0, v1});
    const sf::Vertex tr(m.transformPoint(extent.x, 0), color, {u1, v0});
    const sf::Vertex br(m.transformPoint(extent.x, extent.y), color, {u1, v1});
    // The same two triangles a single sprite's strip makes.
    batch_.append(tl);
    batch_.append(bl);
    batch_.append(tr);
    batch_.append(bl);
    batch_.append(tr);
    batch_.append(br);
  }
  flush();
  target.setView(target.getDefaultView());
}

void SfmlRenderer::DrawUi(const UiLayout& layout, sf::RenderTarget& target, float height) {
  if (text_)
    text_->SetPixelScale(layout.scale());
  for (const UiLayout::Element& e : layout.elements()) {
    GameObject& o = *e.object;
    const UiButton* button = o.GetComponent<UiButton>();
    const bool dim = button && !button->interactable;
    if (o.GetComponent<UiImage>())
      DrawImage(o, e.rect, target, height, dim);
    if (o.GetComponent<UiText>())
      DrawText(o, e.rect, target, height, layout.scale());
    if (const AnimationPlayer* intro = o.GetComponent<AnimationPlayer>();
        intro && intro->isPlaying()) {
      sf::RectangleShape fade({e.rect.w, e.rect.h});
      fade.setPosition(e.rect.x, height - e.rect.y - e.rect.h);
      fade.setFillColor(sf::Color(0, 0, 0, static_cast<sf::Uint8>(255 * (1 - intro->progress()))));
      target.draw(fade);
      ++drawCalls_;
    }
  }
}

void SfmlRenderer::DrawImage(GameObject& object, const ScreenRect& rect, sf::RenderTarget& target,
                             float height, bool dim) {
  const UiImage& image = *object.GetComponent<UiImage>();
  if (!image.isActiveAndEnabled())
    return;
  const float fill = image.filled ? Clamp01(image.fillAmount) : 1.0f;
  if (fill <= 0)
    return;
  sf::Color color = ToSf(image.color);
  if (dim)
    color = {static_cast<sf::Uint8>(color.r * 0.6f), static_cast<sf::Uint8>(color.g * 0.6f),
             static_cast<sf::Uint8>(color.b * 0.6f), static_cast<sf::Uint8>(color.a * 0.6f)};
  const float top = height - rect.y - rect.h;
  if (image.sprite.empty() && !image.picture) {
    sf::RectangleShape quad({rect.w * fill, rect.h});
    quad.setPosition(rect.x, top);
    quad.setFillColor(color);
    target.draw(quad);
    ++drawCalls_;
    return;
  }
  SpriteRegion region;
  if (image.picture) {
    region.texture = &PictureTexture(image.picture);
    const sf::Vector2u px = region.texture->getSize();
    region.rect = {0, 0, static_cast<int>(px.x), static_cast<int>(px.y)};
  } else {
    region = assets_.Region(image.sprite);
  }
  const sf::IntRect& r = region.rect;
  // A filled image shows the left part of its picture.
  sf::Sprite sprite(*region.texture,
                    sf::IntRect(r.left, r.top, static_cast<int>(r.width * fill), r.height));
  sprite.setPosition(rect.x, top);
  sprite.setScale(rect.w / r.width, rect.h / r.height);
  sprite.setColor(color);
  target.draw(sprite);
  ++drawCalls_;
}

const sf::Texture& SfmlRenderer::PictureTexture(const std::shared_ptr<const Picture>& picture) {
  auto found = pictures_.find(picture.get());
  if (found != pictures_.end() && found->second.picture.lock() == picture)
    return *found->second.texture;
  // A new picture: forget the textures of pictures nobody shows any more.
  std::erase_if(pictures_, [](const auto& entry) { return entry.second.picture.expired(); });
  auto texture = std::make_unique<sf::Texture>();
  if (texture->create(static_cast<unsigned>(picture->width),
                      static_cast<unsigned>(picture->height)))
    texture->update(picture->rgba.data());
  texture->setSmooth(true);
  PictureEntry& entry = pictures_[picture.get()];
  entry.picture = picture;
  entry.texture = std::move(texture);
  return *entry.texture;
}

void SfmlRenderer::DrawText(GameObject& object, const ScreenRect& rect, sf::RenderTarget& target,
                            float height, float scale) {
  UiText& text = *object.GetComponent<UiText>();
  if (!text.isActiveAndEnabled() || text.text.empty())
    return;
  const std::vector<GlyphQuad>* glyphs = &glyphs_;
  const std::vector<Vector3>* verts = &vertices_;
  float fontSize = text.fontSize;
  if (auto* geometry = object.GetComponent<TextGeometry>()) {
    geometry->EnsureBuilt();
    glyphs = &geometry->glyphs();
    verts = &geometry->drawnVertices(0);
    fontSize = geometry->drawnFontSize();
  } else {
    const TextLayout fallback;
    const TextLayout& layout = text_ ? static_cast<const TextLayout&>(*text_) : fallback;
    const UiRect* ui = object.GetComponent<UiRect>();
    const Vector2 box = ui ? ui->size : Vector2{};
    if (text.fitWidth && box.x > 0) {
      const TextLayout::Fitted fitted =
          layout.Fit(text.text, text.fontSize, text.minFontSize, box.x, text.maxLines, text.align);
      fontSize = fitted.fontSize;
      layout.Layout(fitted.text, fontSize, text.align, box, glyphs_);
    } else {
      layout.Layout(text.text, text.fontSize, text.align, box, glyphs_);
    }
    GlyphCorners(glyphs_, vertices_);
  }
  if (verts->size() < glyphs->size() * 4)
    return;
  const Vector2 c = rect.center();
  auto toScreen = [&](Vector3 v, float dx, float dy) {
    return sf::Vector2f(c.x + v.x * scale + dx, height - (c.y + v.y * scale) + dy);
  };
  // Appends one copy of the characters drawn by font `font` of the chain,
  // moved by (dx, dy) screen pixels.
  auto build = [&](sf::Color color, float dx, float dy, std::uint8_t font) {
    for (std::size_t i = 0; i < glyphs->size(); ++i) {
      const GlyphQuad& g = (*glyphs)[i];
      if (!g.visible || g.font != font)
        continue;
      const Vector3* v = &(*verts)[i * 4];
      const sf::Vector2f uvBL(g.uvLeft, g.uvTop + g.uvHeight), uvTL(g.uvLeft, g.uvTop),
          uvTR(g.uvLeft + g.uvWidth, g.uvTop), uvBR(g.uvLeft + g.uvWidth, g.uvTop + g.uvHeight);
      const sf::Vertex bl(toScreen(v[0], dx, dy), color, uvBL),
          tl(toScreen(v[1], dx, dy), color, uvTL), tr(toScreen(v[2], dx, dy), color, uvTR),
          br(toScreen(v[3], dx, dy), color, uvBR);
      quads_.append(bl);
      quads_.append(tl);
      quads_.append(tr);
      quads_.append(bl);
      quads_.append(tr);
      quads_.append(br);
    }
  };
  // Labels keep their own colours (the events' black, dark green and pale
  // cyan among them) over a busy field: a soft drop shadow and an outline
  // in the opposite lightness, drawn as one batch under the text.
  const float px = fontSize * scale;
  const float drop = std::max(1.0f, px * 0.05f);
  const float ring = std::max(1.5f, px * 0.045f);
  const float luma = 0.2126f * text.color.r + 0.7152f * text.color.g + 0.0722f * text.color.b;
  const bool darkText = luma < 110;
  const sf::Color edge = darkText ? sf::Color(244, 244, 250) : sf::Color(12, 14, 34);
  const float alpha = text.color.a / 255.0f;
  const sf::Color shadow(edge.r, edge.g, edge.b, static_cast<sf::Uint8>(110 * alpha));
  const sf::Color outline(edge.r, edge.g, edge.b, static_cast<sf::Uint8>(235 * alpha));
  auto layer = [&](int pass, std::uint8_t font) {
    if (pass == 0) {
      build(shadow, drop * 0.5f, drop + ring, font);
    } else if (pass == 1) {
      for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 0.785398f;
        build(outline, std::cos(a) * ring, std::sin(a) * ring, font);
      }
    } else {
      build(ToSf(text.color), 0, 0, font);
    }
  };
  // The fonts the label's characters are drawn by: most labels need only
  // the game's font, and go out as one batch.
  std::uint8_t fonts[8];
  std::size_t fontCount = 0;
  for (const GlyphQuad& g : *glyphs)
    if (g.visible && std::find(fonts, fonts + fontCount, g.font) == fonts + fontCount &&
        fontCount < std::size(fonts))
      fonts[fontCount++] = g.font;
  auto states = [&](std::uint8_t font) {
    sf::RenderStates s;
    if (text_)
      s.texture = &text_->GlyphPage(font, fontSize);
    return s;
  };
  if (fontCount <= 1) {
    const std::uint8_t font = fontCount ? fonts[0] : 0;
    quads_.clear();
    for (int pass = 0; pass < 3; ++pass)
      layer(pass, font);
    target.draw(quads_, states(font));
    ++drawCalls_;
    return;
  }
  // Characters of several fonts: each layer (shadow, outline, text) is
  // drawn for every font before the next, so no outline covers a
  // neighbour's letters.
  for (int pass = 0; pass < 3; ++pass)
    for (std::size_t f = 0; f < fontCount; ++f) {
      quads_.clear();
      layer(pass, fonts[f]);
      target.draw(quads_, states(fonts[f]));
      ++drawCalls_;
    }
}

}  // namespace eggfall
