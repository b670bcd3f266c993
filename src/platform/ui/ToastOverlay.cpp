/*
 * Shows short notices one at a time. Post queues a text and shows it at once if nothing is up;
 * Step counts the shown one down and Next replaces it. An empty `shown_` means that no notice is
 * up.
 */
#include "platform/ui/ToastOverlay.h"

#include <algorithm>

#include "platform/render/OverlayCanvas.h"

namespace eggfall {

void ToastOverlay::Post(std::string text) {
  if (text.empty())
    return;
  waiting_.push_back(std::move(text));
  while (waiting_.size() > kMaxWaiting)
    waiting_.pop_front();
  if (shown_.empty())
    Next();
}

void ToastOverlay::Next() {
  // Cleared first, so the strip goes away when nothing is waiting.
  shown_.clear();
  if (waiting_.empty())
    return;
  shown_ = std::move(waiting_.front());
  waiting_.pop_front();
  left_ = kSeconds;
}

void ToastOverlay::Step(float realSeconds) {
  if (shown_.empty())
    return;
  // Time past the end is not carried over: a 10-second step still advances by one notice, which
  // gets its full time.
  left_ -= std::max(realSeconds, 0.0f);
  if (left_ <= 0)
    Next();
}

void ToastOverlay::Draw(OverlayCanvas& canvas) {
  if (shown_.empty())
    return;
  const Vector2 size = canvas.size();
  // Below the main screen's top row of controls, clear of the score band.
  const OverlayRect strip{size.x * 0.08f, size.y * 0.165f, size.x * 0.84f, size.y * 0.06f};
  canvas.FillRect(strip, {20, 24, 44, 235});
  // The 1.5 floor takes over on canvases narrower than 500.
  canvas.OutlineRect(strip, {255, 226, 110, 255}, std::max(1.5f, size.x * 0.003f));
  canvas.Text(shown_, {strip.x + strip.width * 0.04f, strip.y, strip.width * 0.92f, strip.height},
              strip.height * 0.45f, {255, 255, 255, 255});
}

}  // namespace eggfall
