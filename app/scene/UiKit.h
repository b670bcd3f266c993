#pragma once

#include <functional>
#include <string>

#include "platform/core/Math.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

class GameObject;
class Scene;
class UiText;

/// Small builders for the screens: every element is a UI object laid out in
/// its parent's rectangle (reference pixels, 1080 x 1920 for a full screen).
namespace uikit {

/// A rectangle placed at `anchor` + `offset` in its parent.
GameObject& Element(Scene& scene, const std::string& name, GameObject* parent, Vector2 anchor,
                    Vector2 offset, Vector2 size);
/// A full-parent panel; `sprite` empty draws a plain `color` rectangle.
GameObject& Panel(Scene& scene, const std::string& name, GameObject* parent, Color color,
                  const std::string& sprite = "");
UiImage& Image(Scene& scene, const std::string& name, GameObject& parent, const std::string& sprite,
               Vector2 anchor, Vector2 offset, Vector2 size);
UiText& Label(Scene& scene, const std::string& name, GameObject& parent, const std::string& text,
              float fontSize, Vector2 anchor, Vector2 offset, Vector2 size,
              Color color = {255, 255, 255, 255});
/// A label that can carry a text effect (its glyph geometry is exposed).
UiText& EffectLabel(Scene& scene, const std::string& name, GameObject& parent,
                    const std::string& text, float fontSize, Vector2 anchor, Vector2 offset,
                    Vector2 size, Color color = {255, 255, 255, 255});
/// A control: a picture, an optional icon and an optional caption. The
/// actions run in order on a click; the click sound comes first.
UiButton& Button(Scene& scene, const std::string& name, GameObject& parent,
                 const std::string& sprite, const std::string& icon, const std::string& caption,
                 Vector2 anchor, Vector2 offset, Vector2 size);

/// The control's click sound ("Pop"), then `action`.
std::function<void()> WithClick(std::function<void()> action);

}  // namespace uikit
}  // namespace eggfall
