/*
 * Queues short notices and shows them one at a time, each for kSeconds of unscaled time, with an
 * empty `shown_` meaning that the strip is free.
 */
#include "presentation/Notices.h"

#include <algorithm>

#include "platform/core/CloneMap.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

// Empty notices are refused because an empty text marks the idle state.
void Notices::Post(std::string notice) {
  if (Instance && !notice.empty())
    Instance->Show(std::move(notice));
}

void Notices::OnCreate() {
  ClaimInstance();
}

void Notices::OnDestroyed() {
  ReleaseInstance();
}

void Notices::Show(std::string notice) {
  waiting_.push_back(std::move(notice));
  // Over the limit the oldest waiting notice is dropped; the one on screen is not in this queue
  // and stays.
  while (waiting_.size() > kMaxWaiting)
    waiting_.pop_front();
  if (shown_.empty())
    Next();
}

void Notices::Next() {
  shown_.clear();
  if (!waiting_.empty()) {
    shown_ = std::move(waiting_.front());
    waiting_.pop_front();
    left_ = kSeconds;
  }
  if (text)
    text->text = shown_;
  if (strip)
    strip->SetActive(!shown_.empty());
}

void Notices::OnFrame() {
  if (shown_.empty())
    return;
  left_ -= std::max(time().unscaledDeltaTime, 0.0f);
  if (left_ <= 0)
    Next();
}

void Notices::RemapReferences(const CloneMap& map) {
  map.Remap(strip);
  map.Remap(text);
}

}  // namespace eggfall
