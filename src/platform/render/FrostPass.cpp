/*
 * Copies a rendered frame into a destination, through the frost shader when there are settings,
 * something to blend and a shader to do it, and as a plain sprite otherwise.
 */
#include "platform/render/FrostPass.h"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Shader.hpp>
#include <SFML/Graphics/Sprite.hpp>

#include "platform/core/Math.h"
#include "platform/render/AssetRegistry.h"

namespace eggfall {

void FrostPass::Draw(const sf::Texture& frame, sf::RenderTarget& destination,
                     const FrostSettings* frost) {
  // Cleared first, so the early return below reports an unshaded draw.
  shaded_ = false;
  sf::Sprite image(frame);
  const float blend = frost ? Clamp01(frost->blendAmount) : 0.0f;
  // alwaysOn_ lifts only the blend test: without settings there is no shader name to look up.
  sf::Shader* shader = frost && (blend > 0 || alwaysOn_) ? assets_.Shader(frost->shader) : nullptr;
  // Either way the frame replaces what was there, alpha included, so the
  // destination needs no clear first.
  if (!shader) {
    destination.draw(image, sf::RenderStates(sf::BlendNone));
    return;
  }
  // CurrentTexture stands for the texture of whatever is being drawn, here the frame.
  shader->setUniform("texture", sf::Shader::CurrentTexture);
  shader->setUniform("_BlendTex", assets_.Texture(frost->frost));
  shader->setUniform("_BumpMap", assets_.Texture(frost->normals));
  shader->setUniform("_BlendAmount", blend);
  shader->setUniform("_EdgeSharpness", frost->edgeSharpness);
  shader->setUniform("_SeeThroughness", frost->seeThroughness);
  shader->setUniform("_Distortion", frost->distortion);
  sf::RenderStates states;
  states.shader = shader;
  states.blendMode = sf::BlendNone;
  destination.draw(image, states);
  shaded_ = true;
}

}  // namespace eggfall
