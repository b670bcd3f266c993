/*
 * Mirrors the game manager's health onto a row of heart images. Follow reads the health, starts
 * pop timers for hearts just lost and redraws; OnFrame then counts the timers down and draws
 * again. `popLeft_` and `baseSize_` run parallel to `hearts`, and Follow sizes them before Draw
 * indexes them.
 */
#include "presentation/HeartsIndicator.h"

#include <cmath>

#include "game/GameManager.h"
#include "platform/core/CloneMap.h"
#include "platform/core/FrameTime.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

void HeartsIndicator::RemapReferences(const CloneMap& map) {
  for (UiImage*& heart : hearts)
    map.Remap(heart);
}

void HeartsIndicator::OnEnable() {
  // A screen shown again shows the health as it is, without replaying a
  // loss that happened while it was away.
  Follow(false);
}

void HeartsIndicator::OnFrame() {
  Follow(true);
  const float dt = time().unscaledDeltaTime;
  for (float& left : popLeft_)
    if (left > 0)
      left -= dt;
  Draw();
}

void HeartsIndicator::Follow(bool withEffect) {
  // Sizes are recorded only when the number of hearts changes, not every frame, because Draw
  // enlarges the same rects during a pop.
  if (baseSize_.size() != hearts.size()) {
    baseSize_.assign(hearts.size(), Vector2{});
    for (std::size_t i = 0; i < hearts.size(); ++i)
      if (hearts[i])
        if (const UiRect* rect = hearts[i]->gameObject().GetComponent<UiRect>())
          baseSize_[i] = rect->size;
    popLeft_.assign(hearts.size(), 0);
  }
  const int health = GameManager::Instance ? GameManager::Instance->currentHealth : 0;
  // With 3 shown and health now 1, hearts 1 and 2 start to pop. `shown_` is -1 before the first
  // call, so nothing pops then.
  if (withEffect && shown_ >= 0)
    for (int i = health; i < shown_ && i < static_cast<int>(hearts.size()); ++i)
      if (i >= 0)
        popLeft_[static_cast<std::size_t>(i)] = popTime;
  if (!withEffect || health > shown_)
    for (float& left : popLeft_)
      left = 0;
  shown_ = health;
  Draw();
}

void HeartsIndicator::Draw() {
  for (std::size_t i = 0; i < hearts.size(); ++i) {
    UiImage* heart = hearts[i];
    if (!heart)
      continue;
    const bool full = static_cast<int>(i) < shown_;
    UiRect* rect = heart->gameObject().GetComponent<UiRect>();
    if (popLeft_[i] > 0 && popTime > 0) {
      // 0 at the loss, 1 when the pop is over.
      const float t = 1 - popLeft_[i] / popTime;
      // With popTime 0.5 and 0.25 left, t is 0.5, the size factor is 1 + 0.7 * sin(45 degrees),
      // about 1.49, and the alpha is 127.
      const float grow = 1 + (popScale - 1) * std::sin(t * 3.14159265f * 0.5f);
      heart->sprite = fullSprite;
      heart->color = {255, 255, 255, static_cast<std::uint8_t>(255 * (1 - t))};
      if (rect)
        rect->size = {baseSize_[i].x * grow, baseSize_[i].y * grow};
      continue;
    }
    heart->sprite = full ? fullSprite : emptySprite;
    heart->color = {255, 255, 255, 255};
    if (rect)
      rect->size = baseSize_[i];
  }
}

}  // namespace eggfall
