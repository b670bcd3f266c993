/*
 * Draws the house ads over the game and turns taps into closing them. HouseAds owns the state:
 * which ad shows, how long it has run and whether the reward is earned; the code here reads it on
 * each draw and passes on elapsed time and close requests. The rectangles are computed from the
 * canvas size by shared functions, so drawing and hit testing agree. Each Draw stores that size
 * for the pointer tests, which therefore match the picture last drawn.
 */
#include "platform/ads/HouseAdScreens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ads/HouseAds.h"

namespace eggfall {

namespace {
constexpr OverlayColor kNight{14, 18, 40, 255};
constexpr OverlayColor kDim{8, 10, 24, 150};
constexpr OverlayColor kGold{255, 226, 110, 255};
constexpr OverlayColor kPale{220, 228, 255, 255};
constexpr OverlayColor kBadge{255, 196, 40, 255};
constexpr OverlayColor kInk{30, 26, 20, 255};
constexpr OverlayColor kGreen{92, 200, 96, 255};
constexpr OverlayColor kBarBack{255, 255, 255, 60};

// The falling things of the ad's little scene: sprite, column, speed, phase.
struct Faller {
  const char* sprite;
  float column;
  float speed;
  float phase;
};
// Column is the sprite's centre as a share of the area's width, speed is falls per second and
// phase is the share of the fall already done at time 0. The white egg starts a tenth of the way
// down and takes about 4.5 seconds for a full fall.
constexpr Faller kFallers[] = {
    {"egg_white", 0.15f, 0.22f, 0.1f}, {"egg_pink", 0.38f, 0.30f, 0.6f},
    {"bomb", 0.58f, 0.26f, 0.3f},      {"egg_blue", 0.80f, 0.34f, 0.8f},
    {"egg_gold", 0.27f, 0.18f, 0.45f}, {"egg_frozen", 0.70f, 0.24f, 0.05f},
};

// The badge is 1.4 times as wide as it is high, with x and y at its top left corner.
void Badge(OverlayCanvas& canvas, float x, float y, float h) {
  const OverlayRect badge{x, y, h * 1.4f, h};
  canvas.FillRect(badge, kBadge);
  canvas.Text("Ad", badge, h * 0.7f, kInk);
}

// Eggs and a bomb falling toward a catcher that sways under them: the game
// in a few moving pictures.
void LittleGame(OverlayCanvas& canvas, const OverlayRect& area, float t) {
  const float egg = area.width * 0.11f;
  for (const Faller& f : kFallers) {
    // fmod keeps only the fraction of a fall, so a sprite that reaches the bottom starts again at
    // the top. The pink egg after 2 seconds: 2 * 0.30 + 0.6 = 1.2, so it is 0.2 of the way down.
    const float y = std::fmod(t * f.speed + f.phase, 1.0f) * (area.height - egg);
    canvas.Sprite(f.sprite,
                  {area.x + f.column * area.width - egg / 2, area.y + y, egg, egg * 1.25f});
  }
  const float catcherW = area.width * 0.3f;
  // Maps the sine from -1..1 to 0..1 and scales it by the free width, so the catcher touches both
  // edges but never leaves the area. One sway takes about 3.7 seconds.
  const float sway = (std::sin(t * 1.7f) * 0.5f + 0.5f) * (area.width - catcherW);
  canvas.Sprite("catcher", {area.x + sway, area.y + area.height - catcherW * 0.35f, catcherW,
                            catcherW * 0.35f});
}
}  // namespace

// ---- full screen ----

bool HouseAdScreen::visible() const {
  return ads_.fullScreenKind() != HouseAds::FullScreenKind::None;
}

// The ad runs on real time, and this call is what moves it forward; Draw only reads the result.
void HouseAdScreen::Step(float realSeconds) {
  clock_ += realSeconds;
  ads_.StepFullScreen(realSeconds);
}

// A tenth of the width, but at least 40 so it stays large enough to hit. At width 360 the side is
// 40, the margin 14 and the left edge 306; at width 1000 they are 100, 35 and 865.
OverlayRect HouseAdScreen::CloseRect(Vector2 size) {
  const float s = std::max(40.0f, size.x * 0.1f);
  const float margin = s * 0.35f;
  return {size.x - s - margin, margin, s, s};
}

// Centred, 62% of the width. On a 1000 x 2000 canvas it is 620 x 170 at x 190, y 1680.
OverlayRect HouseAdScreen::BackToGameRect(Vector2 size) {
  const float w = size.x * 0.62f, h = size.y * 0.085f;
  return {(size.x - w) / 2, size.y * 0.84f, w, h};
}

void HouseAdScreen::Draw(OverlayCanvas& canvas) {
  size_ = canvas.size();
  const Vector2 size = size_;
  const bool rewarded = ads_.fullScreenKind() == HouseAds::FullScreenKind::Rewarded;
  const float t = ads_.fullScreenSeconds();

  // Painted from back to front: plain colour, picture, then a translucent dim that lets the
  // picture show through under the text.
  canvas.FillRect({0, 0, size.x, size.y}, kNight);
  canvas.Sprite("menu_back", {0, 0, size.x, size.y});
  canvas.FillRect({0, 0, size.x, size.y}, kDim);
  // One unit is a hundredth of the height, so the layout scales with the screen.
  const float unit = size.y / 100.0f;
  Badge(canvas, unit * 2, unit * 2, unit * 3.5f);

  canvas.Text("EGGFALL", {0, unit * 10, size.x, unit * 10}, unit * 9, kGold);
  canvas.Text(rewarded ? "Watch it all for a reward" : "Catch eggs. Dodge bombs.",
              {0, unit * 21, size.x, unit * 5}, unit * 2.8f, kPale);
  LittleGame(canvas, {size.x * 0.1f, unit * 29, size.x * 0.8f, unit * 48}, t);

  if (rewarded) {
    const float full = ads_.timing().rewardSeconds;
    const float left = ads_.rewardSecondsLeft();
    const OverlayRect bar{size.x * 0.15f, unit * 84, size.x * 0.7f, unit * 2.2f};
    canvas.FillRect(bar, kBarBack);
    // Share of the wait that is over: with 20 seconds in full and 5 left, the bar is 0.75 full. A
    // wait of zero counts as done, which also avoids dividing by it.
    const float done = full > 0 ? std::clamp(1 - left / full, 0.0f, 1.0f) : 1.0f;
    canvas.FillRect({bar.x, bar.y, bar.width * done, bar.height},
                    ads_.rewardEarned() ? kGreen : kGold);
    // Rounded up, so 4.2 seconds left reads 5 and the count does not show 0 while time remains.
    const std::string line =
        ads_.rewardEarned()
            ? std::string("Reward earned!")
            : "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
    canvas.Text(line, {0, unit * 88, size.x, unit * 6}, unit * 4.2f,
                ads_.rewardEarned() ? kGreen : kGold);
  } else {
    // Takes the place of the reward bar. Both pointer handlers accept this button only for an
    // interstitial, so it must not be drawn on a rewarded ad.
    const OverlayRect back = BackToGameRect(size);
    canvas.FillRect(back, kGreen);
    canvas.OutlineRect(back, {255, 255, 255, 200}, 2);
    canvas.Text("BACK TO THE GAME", back, back.height * 0.34f, {255, 255, 255, 255});
  }

  // The close control; before a rewarded ad's reward it says what it costs.
  const OverlayRect close = CloseRect(size);
  canvas.FillRect(close, {0, 0, 0, 150});
  canvas.OutlineRect(close, kPale, 2);
  canvas.Text("X", close, close.height * 0.6f, kPale);
  // Right-aligned in a box that ends 2% of the width short of the close control.
  if (rewarded && !ads_.rewardEarned())
    canvas.Text("close: no reward",
                {close.x - size.x * 0.4f, close.y, size.x * 0.38f, close.height}, unit * 2.2f,
                kPale, OverlayAlign::Right);
}

// Only remembers whether the press began on a control; nothing closes before the release.
void HouseAdScreen::PointerDown(Vector2 at) {
  pressedClose_ = CloseRect(size_).Contains(at) ||
                  (ads_.fullScreenKind() == HouseAds::FullScreenKind::Interstitial &&
                   BackToGameRect(size_).Contains(at));
}

// Closes when both press and release were on a control, so sliding off cancels. The flag is
// cleared after every release, so a release without a new press does nothing.
void HouseAdScreen::PointerUp(Vector2 at) {
  const bool onClose = CloseRect(size_).Contains(at) ||
                       (ads_.fullScreenKind() == HouseAds::FullScreenKind::Interstitial &&
                        BackToGameRect(size_).Contains(at));
  if (pressedClose_ && onClose)
    ads_.CloseFullScreen();
  pressedClose_ = false;
}

void HouseAdScreen::KeyPressed(OverlayKey key) {
  // Escape is the phone's back button: it closes the ad, as the control does.
  if (key == OverlayKey::Escape)
    ads_.CloseFullScreen();
}

// ---- banner ----

bool HouseBannerStrip::visible() const {
  return ads_.visibleBanner().has_value();
}

// On a canvas 360 wide the strip is 320 x 50, and at the top its left edge is 20. Without a
// visible banner the rectangle is empty, which Draw takes as nothing to paint.
OverlayRect HouseBannerStrip::StripRect(Vector2 size) const {
  const auto look = ads_.visibleBanner();
  if (!look)
    return {};
  // A 320 x 50 banner on a phone about 360 wide.
  const float w = size.x * 320.0f / 360.0f, h = w * 50.0f / 320.0f;
  const float left = 0, midX = (size.x - w) / 2, right = size.x - w;
  const float top = 0, midY = (size.y - h) / 2, bottom = size.y - h;
  switch (look->position) {
    case AdPosition::Top:
      return {midX, top, w, h};
    case AdPosition::Bottom:
      return {midX, bottom, w, h};
    case AdPosition::TopLeft:
      return {left, top, w, h};
    case AdPosition::TopRight:
      return {right, top, w, h};
    case AdPosition::BottomLeft:
      return {left, bottom, w, h};
    case AdPosition::BottomRight:
      return {right, bottom, w, h};
    case AdPosition::Center:
      return {midX, midY, w, h};
  }
  // Reached only by a position number outside the enum; the strip then sits at the top centre.
  return {midX, top, w, h};
}

bool HouseBannerStrip::Contains(Vector2 at) const {
  return StripRect(size_).Contains(at);
}

void HouseBannerStrip::Draw(OverlayCanvas& canvas) {
  size_ = canvas.size();
  const OverlayRect r = StripRect(size_);
  if (r.width <= 0)
    return;
  canvas.FillRect(r, {255, 248, 228, 255});
  canvas.OutlineRect(r, kBadge, 2);
  const float h = r.height;
  // The egg bobs a little so the strip reads as an ad, not as the game's UI.
  const float bob = std::sin(clock_ * 3.0f) * h * 0.06f;
  canvas.Sprite("egg_gold", {r.x + h * 0.2f, r.y + h * 0.12f + bob, h * 0.6f, h * 0.76f});
  // Both text lines leave one strip height free at each end: the left for the egg, the right for
  // the badge.
  canvas.Text("EGGFALL", {r.x + h, r.y + h * 0.08f, r.width - h * 2, h * 0.5f}, h * 0.4f, kInk,
              OverlayAlign::Left);
  canvas.Text("Catch eggs, dodge bombs!", {r.x + h, r.y + h * 0.5f, r.width - h * 2, h * 0.42f},
              h * 0.26f, {90, 80, 60, 255}, OverlayAlign::Left);
  Badge(canvas, r.x + r.width - h * 0.62f, r.y + h * 0.08f, h * 0.36f);
}

}  // namespace eggfall
