#include "platform/render/desktop/FrostPass.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Shader.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <algorithm>

#include "platform/core/Math.h"
#include "platform/render/desktop/AssetRegistry.h"

namespace eggfall {

namespace {
// Below this blend amount the shader ices nothing at all.
constexpr float kNoFrost = 0.0001f;
// Room for sampling and rounding: a cell this close to showing frost is
// shaded anyway.
constexpr float kDensityMargin = 4.0f / 255;

void AppendQuad(sf::VertexArray& quads, float x0, float y0, float x1, float y1) {
  // Texture pixels map one to one onto the frame's pixels.
  const sf::Vertex tl({x0, y0}, {x0, y0}), tr({x1, y0}, {x1, y0}), bl({x0, y1}, {x0, y1}),
      br({x1, y1}, {x1, y1});
  quads.append(tl);
  quads.append(bl);
  quads.append(tr);
  quads.append(bl);
  quads.append(tr);
  quads.append(br);
}
}  // namespace

void FrostPass::MapDensity(const std::string& picture) {
  mapped_ = picture;
  splitThreshold_ = -1;
  // Read back once per frost picture, never per frame.
  const sf::Image image = assets_.Texture(picture).copyToImage();
  const sf::Vector2u size = image.getSize();
  std::vector<float> cell(kCells * kCells, 0.0f);
  for (unsigned y = 0; y < size.y; ++y)
    for (unsigned x = 0; x < size.x; ++x) {
      const int cx = static_cast<int>(x * kCells / size.x);
      const int cy = static_cast<int>(y * kCells / size.y);
      float& d = cell[cy * kCells + cx];
      d = std::max(d, image.getPixel(x, y).a / 255.0f);
    }
  // Spread to the neighbours, and mirror top and bottom: a render
  // texture's picture may reach the shader upside down.
  densest_.assign(kCells * kCells, 0.0f);
  for (int cy = 0; cy < kCells; ++cy)
    for (int cx = 0; cx < kCells; ++cx) {
      float d = 0;
      for (int row : {cy, kCells - 1 - cy})
        for (int y = std::max(row - 1, 0); y <= std::min(row + 1, kCells - 1); ++y)
          for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, kCells - 1); ++x)
            d = std::max(d, cell[y * kCells + x]);
      densest_[cy * kCells + cx] = d;
    }
}

void FrostPass::SplitCells(float threshold, float width, float height) {
  if (threshold == splitThreshold_ && width == splitWidth_ && height == splitHeight_)
    return;
  splitThreshold_ = threshold;
  splitWidth_ = width;
  splitHeight_ = height;
  iced_.clear();
  copied_.clear();
  icedCells_ = 0;
  // Both lists place a cell's corners from the same sums, so neighbouring
  // cells share their edges exactly and every pixel is drawn once.
  auto edgeX = [&](int i) { return i == kCells ? width : width * i / kCells; };
  auto edgeY = [&](int i) { return i == kCells ? height : height * i / kCells; };
  for (int cy = 0; cy < kCells; ++cy)
    for (int cx = 0; cx < kCells; ++cx) {
      const bool iced = densest_[cy * kCells + cx] > threshold;
      icedCells_ += iced;
      AppendQuad(iced ? iced_ : copied_, edgeX(cx), edgeY(cy), edgeX(cx + 1), edgeY(cy + 1));
    }
}

const sf::Texture& FrostPass::Picture(const std::string& name, sf::Vector2u frame) {
  const sf::Texture& picture = assets_.Texture(name);
  const sf::Vector2u size = picture.getSize();
  // Stretched over a frame at least its size, the picture is sampled at
  // full size only: the same pixels without its mipmaps, sampled faster.
  return frame.x >= size.x && frame.y >= size.y ? assets_.FullSizeTexture(name) : picture;
}

sf::Shader* FrostPass::ShaderFor(const FrostSettings* frost) {
  const float blend = frost ? Clamp01(frost->blendAmount) : 0.0f;
  return frost && (blend > 0 || alwaysOn_) ? assets_.Shader(frost->shader) : nullptr;
}

void FrostPass::Split(const FrostSettings& frost, sf::Vector2u size) {
  if (mapped_ != frost.frost)
    MapDensity(frost.frost);
  // The shader ices a pixel where the frost's density plus 1.5 times the
  // blend amount passes 1.
  const float blend = Clamp01(frost.blendAmount);
  const float threshold = blend < kNoFrost ? 2.0f : 1.0f - blend * 1.5f - kDensityMargin;
  SplitCells(threshold, static_cast<float>(size.x), static_cast<float>(size.y));
}

bool FrostPass::Ices(const FrostSettings* frost, sf::Vector2u size) {
  if (!ShaderFor(frost))
    return false;
  if (wholeFrame_)
    return true;
  Split(*frost, size);
  return icedCells_ > 0;
}

void FrostPass::Draw(const sf::Texture& frame, sf::RenderTarget& destination,
                     const FrostSettings* frost) {
  shaded_ = false;
  shadedShare_ = 0;
  const float blend = frost ? Clamp01(frost->blendAmount) : 0.0f;
  sf::Shader* shader = ShaderFor(frost);
  // Either way the frame replaces what was there, alpha included, so the
  // destination needs no clear first.
  sf::RenderStates copy(sf::BlendNone);
  copy.texture = &frame;
  if (!shader) {
    destination.draw(sf::Sprite(frame), copy);
    return;
  }
  shader->setUniform("texture", sf::Shader::CurrentTexture);
  shader->setUniform("_BlendTex", Picture(frost->frost, frame.getSize()));
  shader->setUniform("_BumpMap", Picture(frost->normals, frame.getSize()));
  shader->setUniform("_BlendAmount", blend);
  shader->setUniform("_EdgeSharpness", frost->edgeSharpness);
  shader->setUniform("_SeeThroughness", frost->seeThroughness);
  shader->setUniform("_Distortion", frost->distortion);
  sf::RenderStates iced = copy;
  iced.shader = shader;
  if (wholeFrame_) {
    destination.draw(sf::Sprite(frame), iced);
    shaded_ = true;
    shadedShare_ = 1;
    return;
  }
  Split(*frost, frame.getSize());
  if (copied_.getVertexCount() > 0)
    destination.draw(copied_, copy);
  if (iced_.getVertexCount() > 0) {
    destination.draw(iced_, iced);
    shaded_ = true;
  }
  shadedShare_ = static_cast<float>(icedCells_) / (kCells * kCells);
}

}  // namespace eggfall
