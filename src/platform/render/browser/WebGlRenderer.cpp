/*
 * Draws a scene's sprites through its main camera, then the laid-out UI on top in screen pixels.
 * DrawWorld comes first in a frame: it clears the picture and the draw-call count, and DrawUi adds
 * to both. Each sets the batch transform it needs, world units for one and pixels with y down for
 * the other. Sprites are gathered into runs by texture, while UI elements are drawn one by one in
 * layout order. All of them share one scratch vertex list, which is cleared before each new batch.
 */
#include "platform/render/browser/WebGlRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Picture.h"
#include "platform/render/SpriteList.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextGeometry.h"
#include "platform/render/browser/BrowserAssets.h"
#include "platform/render/browser/StbTextLayout.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

namespace {
constexpr float kDegrees = 3.14159265358979f / 180.0f;

GlVertex Corner(float x, float y, float u, float v, Color c, float alpha = 1) {
  // `alpha` scales the colour's own alpha and is clamped to 0..1 first, so the product stays
  // within a byte.
  return {x, y, u, v, c.r, c.g, c.b, static_cast<std::uint8_t>(c.a * Clamp01(alpha))};
}
}  // namespace

void WebGlRenderer::DrawWorld(const Scene& scene, Vector2 size) {
  batch_.ResetDrawCalls();
  // Without a camera the picture is cleared to opaque black and no sprite is drawn.
  const Camera* camera = Camera::Main(scene);
  if (!camera) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  const Color bg = camera->background;
  glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, bg.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The orthographic size is half the view's height: 5 on a 720 x 1280 picture shows 10 units by
  // 5.625. With a picture height of 0 the width falls back to the view height, which avoids
  // dividing by zero.
  const float h = camera->orthographicSize * 2;
  const float w = size.y > 0 ? h * size.x / size.y : h;
  if (h <= 0 || w <= 0)
    return;
  const Transform& eye = camera->gameObject().transform();
  const Vector3 at = eye.position();
  // World y runs up, as clip space does; the camera's roll turns the view
  // as the desktop's view turns.
  const float roll = -eye.rotation() * kDegrees;
  const float c = std::cos(roll), s = std::sin(roll);
  const float sx = 2 / w, sy = 2 / h;
  // Moves the camera's position to the origin, turns by the roll, then scales the view to -1..1.
  // The third and sixth values are the camera's position taken through the same turn and scale,
  // negated, so the point it looks at lands in the middle.
  batch_.SetTransform(sx * c, sx * s, -sx * (c * at.x + s * at.y), -sy * s, sy * c,
                      -sy * (c * at.y - s * at.x));

  // Consecutive sprites on the same texture go out as one triangle list.
  vertices_.clear();
  // Null stands for plain colour. The first flush may find an empty list, which Draw ignores
  // without counting a call.
  const GlTexture* batchTexture = nullptr;
  auto flush = [&] {
    batch_.Draw(batchTexture, vertices_, GlBlend::Alpha);
    vertices_.clear();
  };
  SpriteList* list = SpriteList::Of(scene);
  static const std::vector<SpriteRenderer*> none;
  // Sprites are drawn in list order and not regrouped by texture, because regrouping would change
  // which of two overlapping sprites is on top.
  for (const SpriteRenderer* sprite : list ? list->Sorted() : none) {
    const Transform& t = sprite->gameObject().transform();
    const Vector3 scale = t.lossyScale();
    const Vector3 p = t.position();
    const Vector2 world{sprite->size.x * scale.x, sprite->size.y * scale.y};
    const GlRegion region = sprite->sprite.empty() ? GlRegion{} : assets_.Region(sprite->sprite);
    const GlTexture* texture = region.texture;
    if (texture != batchTexture) {
      // The lambda reads batchTexture by reference, so the gathered triangles must go out before
      // it changes; otherwise they would be drawn with the next sprite's texture.
      flush();
      batchTexture = texture;
    }
    // The picture's corners, top row first, placed upright in the y-up world.
    const float hw = world.x / 2 * (sprite->flipX && texture ? -1 : 1), hh = world.y / 2;
    // Turned as the desktop's sprites turn (its y-down rotation in a y-up view).
    const float a = -t.rotation() * kDegrees;
    const float rc = std::cos(a), rs = std::sin(a);
    // Turns a corner about the sprite's centre, then moves it into the world. A rotation of 90
    // takes (1, 0) to (0, -1), a clockwise turn with y up.
    auto place = [&](float lx, float ly) {
      return std::pair<float, float>{p.x + lx * rc - ly * rs, p.y + lx * rs + ly * rc};
    };
    const float u0 = texture ? static_cast<float>(region.x) : 0;
    const float v0 = texture ? static_cast<float>(region.y) : 0;
    const float u1 = texture ? u0 + static_cast<float>(region.width) : 0;
    const float v1 = texture ? v0 + static_cast<float>(region.height) : 0;
    // For a flipped sprite hw is negative, so left and right trade places while the texels stay
    // put, which mirrors the picture.
    const auto [tlx, tly] = place(-hw, hh);
    const auto [blx, bly] = place(-hw, -hh);
    const auto [trx, try_] = place(hw, hh);
    const auto [brx, bry] = place(hw, -hh);
    const Color col = sprite->color;
    const GlVertex tl = Corner(tlx, tly, u0, v0, col), bl = Corner(blx, bly, u0, v1, col),
                   tr = Corner(trx, try_, u1, v0, col), br = Corner(brx, bry, u1, v1, col);
    vertices_.insert(vertices_.end(), {tl, bl, tr, bl, tr, br});
  }
  // Sends the last run, which no texture change has pushed out.
  flush();
}

void WebGlRenderer::Quad(const GlTexture* texture, float x, float y, float w, float h, float u0,
                         float v0, float u1, float v1, Color color) {
  vertices_.clear();
  const GlVertex tl = Corner(x, y, u0, v0, color), bl = Corner(x, y + h, u0, v1, color),
                 tr = Corner(x + w, y, u1, v0, color), br = Corner(x + w, y + h, u1, v1, color);
  vertices_.insert(vertices_.end(), {tl, bl, tr, bl, tr, br});
  batch_.Draw(texture, vertices_, GlBlend::Alpha);
}

void WebGlRenderer::DrawUi(const UiLayout& layout, Vector2 size) {
  batch_.SetPixelTransform(size.x, size.y);
  // Set before any label is laid out, so that glyphs are baked at the size they are drawn at.
  if (text_)
    text_->SetPixelScale(layout.scale());
  // Within an element the image goes first, then the text, then the intro's cover, so each lies
  // over the one before.
  for (const UiLayout::Element& e : layout.elements()) {
    GameObject& o = *e.object;
    const UiButton* button = o.GetComponent<UiButton>();
    const bool dim = button && !button->interactable;
    if (o.GetComponent<UiImage>())
      DrawImage(o, e.rect, size.y, dim);
    if (o.GetComponent<UiText>())
      DrawText(o, e.rect, size.y, layout.scale());
    if (const AnimationPlayer* intro = o.GetComponent<AnimationPlayer>();
        intro && intro->isPlaying()) {
      // A black cover that clears as the intro plays: at a progress of 0.25 its alpha is 191, and
      // at 1 it is 0.
      const Color black{0, 0, 0, static_cast<std::uint8_t>(255 * (1 - intro->progress()))};
      Quad(nullptr, e.rect.x, size.y - e.rect.y - e.rect.h, e.rect.w, e.rect.h, 0, 0, 0, 0, black);
    }
  }
}

void WebGlRenderer::DrawImage(GameObject& object, const ScreenRect& rect, float height, bool dim) {
  // The component is dereferenced unchecked; DrawUi calls this only for objects that have one.
  const UiImage& image = *object.GetComponent<UiImage>();
  if (!image.isActiveAndEnabled())
    return;
  const float fill = image.filled ? Clamp01(image.fillAmount) : 1.0f;
  if (fill <= 0)
    return;
  Color color = image.color;
  if (dim)
    color = {static_cast<std::uint8_t>(color.r * 0.6f), static_cast<std::uint8_t>(color.g * 0.6f),
             static_cast<std::uint8_t>(color.b * 0.6f), static_cast<std::uint8_t>(color.a * 0.6f)};
  // Layout rectangles measure y up from the bottom, the batch down from the top: y 100 and height
  // 50 in a picture 1280 high give a top of 1130.
  const float top = height - rect.y - rect.h;
  if (image.sprite.empty() && !image.picture) {
    Quad(nullptr, rect.x, top, rect.w * fill, rect.h, 0, 0, 0, 0, color);
    return;
  }
  GlRegion region;
  // A picture takes precedence over a sprite name when both are set.
  if (image.picture) {
    const GlTexture& t = assets_.PictureTexture(image.picture);
    region = {&t, 0, 0, t.width, t.height};
  } else {
    region = assets_.Region(image.sprite);
  }
  // A filled image shows the left part of its picture.
  const float u0 = static_cast<float>(region.x), v0 = static_cast<float>(region.y);
  // Width and texels shrink by the same fill, so the picture is cropped and not squeezed: 200 wide
  // at 0.25 shows its first quarter in 50 pixels.
  Quad(region.texture, rect.x, top, rect.w * fill, rect.h, u0, v0,
       u0 + static_cast<float>(region.width) * fill, v0 + static_cast<float>(region.height), color);
}

void WebGlRenderer::DrawText(GameObject& object, const ScreenRect& rect, float height,
                             float scale) {
  UiText& text = *object.GetComponent<UiText>();
  if (!text.isActiveAndEnabled() || text.text.empty())
    return;
  // These point at the scratch members, filled below, unless the object has its own geometry,
  // whose glyphs, corners and font size are used instead.
  const std::vector<GlyphQuad>* glyphs = &glyphs_;
  const std::vector<Vector3>* verts = &corners_;
  float fontSize = text.fontSize;
  if (auto* geometry = object.GetComponent<TextGeometry>()) {
    geometry->EnsureBuilt();
    glyphs = &geometry->glyphs();
    verts = &geometry->drawnVertices(0);
    fontSize = geometry->drawnFontSize();
  } else {
    // The base layout stands in when there is no font layout.
    const TextLayout fallback;
    const TextLayout& layout = text_ ? static_cast<const TextLayout&>(*text_) : fallback;
    const UiRect* ui = object.GetComponent<UiRect>();
    const Vector2 box = ui ? ui->size : Vector2{};
    if (text.fitWidth && box.x > 0) {
      // Fitting can change both the text and its size, so the layout below uses the fitted pair,
      // and the outline is sized from the same font size.
      const TextLayout::Fitted fitted =
          layout.Fit(text.text, text.fontSize, text.minFontSize, box.x, text.maxLines, text.align);
      fontSize = fitted.fontSize;
      layout.Layout(fitted.text, fontSize, text.align, box, glyphs_);
    } else {
      layout.Layout(text.text, text.fontSize, text.align, box, glyphs_);
    }
    GlyphCorners(glyphs_, corners_);
  }
  // Each glyph needs four corners, and the loop below indexes them by i * 4 without a check of its
  // own.
  if (verts->size() < glyphs->size() * 4)
    return;
  const Vector2 c = rect.center();
  vertices_.clear();
  // Appends one copy of the text, moved by (dx, dy) screen pixels.
  auto build = [&](Color color, float alpha, float dx, float dy) {
    for (std::size_t i = 0; i < glyphs->size(); ++i) {
      const GlyphQuad& g = (*glyphs)[i];
      if (!g.visible)
        continue;
      const Vector3* v = &(*verts)[i * 4];
      // Corners are relative to the rectangle's centre with y up, in reference pixels. The offsets
      // are added after scaling and after the flip, so they are screen pixels and a positive dy
      // moves down.
      auto at = [&](int k, float u, float w) {
        return Corner(c.x + v[k].x * scale + dx, height - (c.y + v[k].y * scale) + dy, u, w, color,
                      alpha);
      };
      const GlVertex bl = at(0, g.uvLeft, g.uvTop + g.uvHeight), tl = at(1, g.uvLeft, g.uvTop),
                     tr = at(2, g.uvLeft + g.uvWidth, g.uvTop),
                     br = at(3, g.uvLeft + g.uvWidth, g.uvTop + g.uvHeight);
      vertices_.insert(vertices_.end(), {bl, tl, tr, bl, tr, br});
    }
  };
  // Labels keep their own colours over a busy field: a soft drop shadow and
  // an outline in the opposite lightness, drawn as one batch under the text.
  const float px = fontSize * scale;
  // Both widths grow with the text but have a floor so small labels keep a visible edge. At 40
  // pixels the drop is 2 and the ring 1.8.
  const float drop = std::max(1.0f, px * 0.05f);
  const float ring = std::max(1.5f, px * 0.045f);
  // Weights the channels by how bright they look: white gives 255 and gets the dark edge, while
  // pure blue gives about 18 and gets the light one.
  const float luma = 0.2126f * text.color.r + 0.7152f * text.color.g + 0.0722f * text.color.b;
  const Color edge = luma < 110 ? Color{244, 244, 250, 255} : Color{12, 14, 34, 255};
  // The edge copies are scaled by the text's own alpha, so a fading label takes its outline and
  // shadow with it.
  const float alpha = text.color.a / 255.0f;
  build(edge, 110 / 255.0f * alpha, drop * 0.5f, drop + ring);
  // Eight copies, 45 degrees apart (0.785398 radians), set around a circle make the outline.
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * 0.785398f;
    build(edge, 235 / 255.0f * alpha, std::cos(a) * ring, std::sin(a) * ring);
  }
  // Added last, because triangles in one list are blended in order and the text must cover its
  // shadow and outline.
  build(text.color, 1, 0, 0);
  batch_.Draw(text_ ? &text_->page() : nullptr, vertices_, GlBlend::Alpha);
}

}  // namespace eggfall
