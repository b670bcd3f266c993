#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Picture.h"

namespace eggfall {

/// Places a UI element in its parent's rectangle, in the canvas's reference
/// pixels (1080 x 1920 unless the scaler says otherwise). `anchor` and
/// `pivot` run 0..1 from the bottom left; the element's pivot sits at the
/// anchor point plus `offset`.
class UiRect final : public ComponentBase<UiRect> {
 public:
  Vector2 anchor{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 offset{0, 0};
  Vector2 size{100, 100};
};

/// A text label.
class UiText final : public ComponentBase<UiText> {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  Color color{255, 255, 255, 255};
  float fontSize = 48;
  Align align = Align::Center;
  /// Draw smaller than `fontSize` when the text would be wider than the
  /// label's rectangle (captions, titles and names that must stay inside
  /// their box).
  bool fitWidth = false;
  /// With `fitWidth`, the smallest size drawn (0: no floor); a text that is
  /// still too wide at it is cut short with an ellipsis.
  float minFontSize = 0;
  /// With `fitWidth`, the lines the text may be broken onto (between words)
  /// before it is drawn smaller.
  int maxLines = 1;
};

/// A picture; a filled image shows only `fillAmount` (0..1) of it, from the
/// left.
class UiImage final : public ComponentBase<UiImage> {
 public:
  /// Asset name; empty draws a plain rectangle in `color`.
  std::string sprite;
  /// A picture made at run time (a downloaded one); drawn instead of
  /// `sprite` while set.
  std::shared_ptr<const Picture> picture;
  Color color{255, 255, 255, 255};
  bool filled = false;
  float fillAmount = 1;
};

/// A control: pressing and releasing the primary pointer on its rectangle
/// while it is interactable runs its click actions in order.
class UiButton final : public ComponentBase<UiButton> {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;

  /// Runs the click actions, as a press on the control does; nothing when
  /// not interactable or not live.
  void Click();
};

/// The screen-space UI scaler: the canvas is laid out at the reference
/// resolution and scaled to the screen, matching its width (0), height (1)
/// or a blend of both.
class CanvasScaler final : public ComponentBase<CanvasScaler> {
 public:
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
};

/// Plays a named animation once (the intro).
class AnimationPlayer final : public ComponentBase<AnimationPlayer> {
 public:
  std::string clip;
  /// Seconds the clip lasts.
  float length = 1.0f;

  void Play();
  bool isPlaying() const { return playing_; }
  /// 0..1 through the clip while it plays, 1 once it has ended.
  float progress() const { return progress_; }
  int playCount() const { return playCount_; }

 private:
  void OnFrame() override;
  bool playing_ = false;
  float progress_ = 0;
  int playCount_ = 0;
};

}  // namespace eggfall
