#include "platform/social/SocialCompletions.h"

#include <algorithm>
#include <utility>

namespace eggfall {

void SocialCompletions::Post(std::function<void()> fn, int frames) {
  entries_.push_back(Entry{std::move(fn), frames, nextOrder_++});
}

void SocialCompletions::Pump() {
  // Take the due ones out first: a completion may post again, and what it
  // posts belongs to a later pump.
  std::vector<Entry> due;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->frames == 0) {
      due.push_back(std::move(*it));
      it = entries_.erase(it);
    } else {
      if (it->frames > 0)
        --it->frames;
      ++it;
    }
  }
  for (Entry& entry : due)
    entry.fn();
}

void SocialCompletions::Release() {
  for (Entry& entry : entries_)
    if (entry.frames == kHeld)
      entry.frames = 0;
}

void SocialCompletions::Drain(int maxPumps) {
  for (int i = 0; i < maxPumps && pending() > held(); ++i)
    Pump();
}

int SocialCompletions::held() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const Entry& e) { return e.frames == kHeld; }));
}

}  // namespace eggfall
