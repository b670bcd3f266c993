/*
 * Builds the UI objects of the screens from a few nested helpers. Element makes an object with its
 * rectangle; Panel, Image, Label and Button add their widgets to such an object, and EffectLabel
 * and Button build on Label. The builders return the new object or widget by reference, so a
 * caller can set further fields. WithClick stands apart: it wraps an action for a control, while
 * Button attaches no action itself.
 */
#include "scene/UiKit.h"

#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/TextGeometry.h"

namespace eggfall::uikit {

GameObject& Element(Scene& scene, const std::string& name, GameObject* parent, Vector2 anchor,
                    Vector2 offset, Vector2 size) {
  GameObject& o = scene.CreateObject(name, parent);
  auto& rect = o.AddComponent<UiRect>();
  rect.anchor = anchor;
  rect.pivot = {0.5f, 0.5f};
  rect.offset = offset;
  rect.size = size;
  return o;
}

GameObject& Panel(Scene& scene, const std::string& name, GameObject* parent, Color color,
                  const std::string& sprite) {
  // The size is the fixed reference screen, centred, so the panel covers a parent of 1080 x 1920.
  GameObject& o = Element(scene, name, parent, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  auto& image = o.AddComponent<UiImage>();
  image.color = color;
  image.sprite = sprite;
  return o;
}

UiImage& Image(Scene& scene, const std::string& name, GameObject& parent, const std::string& sprite,
               Vector2 anchor, Vector2 offset, Vector2 size) {
  GameObject& o = Element(scene, name, &parent, anchor, offset, size);
  auto& image = o.AddComponent<UiImage>();
  image.sprite = sprite;
  return image;
}

UiText& Label(Scene& scene, const std::string& name, GameObject& parent, const std::string& text,
              float fontSize, Vector2 anchor, Vector2 offset, Vector2 size, Color color) {
  GameObject& o = Element(scene, name, &parent, anchor, offset, size);
  auto& label = o.AddComponent<UiText>();
  label.text = text;
  label.fontSize = fontSize;
  label.color = color;
  return label;
}

UiText& EffectLabel(Scene& scene, const std::string& name, GameObject& parent,
                    const std::string& text, float fontSize, Vector2 anchor, Vector2 offset,
                    Vector2 size, Color color) {
  UiText& label = Label(scene, name, parent, text, fontSize, anchor, offset, size, color);
  // WireEventDisplay looks for this component on a label's object and adds one only where it is
  // missing.
  label.gameObject().AddComponent<TextGeometry>();
  return label;
}

std::function<void()> WithClick(std::function<void()> action) {
  return [action = std::move(action)] {
    // Tested at click time, so a control can be built before the GameManager exists. An empty
    // action still gives the sound.
    if (GameManager::Instance)
      GameManager::Instance->ClickSFX();
    if (action)
      action();
  };
}

UiButton& Button(Scene& scene, const std::string& name, GameObject& parent,
                 const std::string& sprite, const std::string& icon, const std::string& caption,
                 Vector2 anchor, Vector2 offset, Vector2 size) {
  GameObject& o = Element(scene, name, &parent, anchor, offset, size);
  o.AddComponent<UiImage>().sprite = sprite;
  auto& button = o.AddComponent<UiButton>();
  // Measures follow the height: a 400 x 100 button gets a 62 pixel icon, centred at x = -145
  // beside a caption.
  const float iconSide = size.y * 0.62f;
  // With a caption the icon sits at the left end; alone it is centred.
  const float iconX = -size.x / 2 + size.y * 0.55f;
  if (!icon.empty()) {
    const Vector2 at = caption.empty() ? Vector2{0, 0} : Vector2{iconX, 0};
    Image(scene, "Icon", o, icon, {0.5f, 0.5f}, at, {iconSide, iconSide});
  }
  if (!caption.empty()) {
    // The caption has the room right of the icon (with a gap) up to the
    // button's rounded end.
    const float left =
        icon.empty() ? -size.x / 2 + size.y * 0.35f : iconX + iconSide / 2 + size.y * 0.14f;
    const float right = size.x / 2 - size.y * 0.35f;
    // On that 400 x 100 button the caption runs from -145 + 31 + 14 = -100 to 165, so it is 265
    // wide and centred at 32.5. Without an icon it runs from -165 to 165.
    UiText& text = Label(scene, "Caption", o, caption, size.y * 0.42f, {0.5f, 0.5f},
                         {(left + right) / 2, 4}, {right - left, size.y});
    text.color = {255, 255, 255, 255};
    // A long caption (a player's name) shrinks a little, then is cut short
    // with an ellipsis: never smaller than reads well on the button.
    text.fitWidth = true;
    // A height of 100 gives a font size of 42 and a floor of about 30.
    text.minFontSize = text.fontSize * 0.72f;
  }
  return button;
}

}  // namespace eggfall::uikit
