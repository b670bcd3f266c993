#pragma once

#include "platform/render/OverlayCanvas.h"
#include "platform/ui/Overlay.h"

namespace eggfall {

class HouseAds;

/// The house ads' full-screen screen: the rewarded ad with its countdown
/// and the interstitial, both with a close control in the top right corner
/// (Escape does the same). Made of the game's own pictures.
class HouseAdScreen final : public Overlay {
 public:
  explicit HouseAdScreen(HouseAds& ads) : ads_(ads) {}

  bool visible() const override;
  void Step(float realSeconds) override;
  void Draw(OverlayCanvas& canvas) override;
  void PointerDown(Vector2 at) override;
  void PointerUp(Vector2 at) override;
  void KeyPressed(OverlayKey key) override;

  /// The picture size of the last draw (a phone-like default before any),
  /// in which presses are placed.
  Vector2 pictureSize() const { return size_; }
  /// The close control, and the interstitial's "back to the game" button.
  static OverlayRect CloseRect(Vector2 size);
  static OverlayRect BackToGameRect(Vector2 size);

 private:
  HouseAds& ads_;
  Vector2 size_{540, 960};
  bool pressedClose_ = false;
  float clock_ = 0;
};

/// The house banner: a standard banner strip at its position. Presses on
/// it stay on it; the rest of the screen is the game's.
class HouseBannerStrip final : public Overlay {
 public:
  explicit HouseBannerStrip(HouseAds& ads) : ads_(ads) {}

  bool visible() const override;
  bool fullWindow() const override { return false; }
  bool Contains(Vector2 at) const override;
  void Step(float realSeconds) override { clock_ += realSeconds; }
  void Draw(OverlayCanvas& canvas) override;

  /// Where the visible banner sits in a picture of `size` (empty when none).
  OverlayRect StripRect(Vector2 size) const;

 private:
  HouseAds& ads_;
  Vector2 size_{540, 960};
  float clock_ = 0;
};

}  // namespace eggfall
