#include "platform/render/SpriteList.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/render/SpriteRenderer.h"

namespace eggfall {

namespace {
// One list per scene. A scene that unloads takes every sprite off its list,
// and an empty list is dropped, so a later scene at the same address starts
// afresh. A scene lives on one thread (replays run several at once), so
// each thread keeps its own lists.
std::unordered_map<const Scene*, std::unique_ptr<SpriteList>>& Lists() {
  static thread_local std::unordered_map<const Scene*, std::unique_ptr<SpriteList>> lists;
  return lists;
}
}  // namespace

std::uint64_t SpriteRenderer::Serial::Next() {
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}

void SpriteRenderer::OnEnable() {
  SpriteList::Join(*this);
}

void SpriteRenderer::OnDisable() {
  SpriteList::Leave(*this);
}

SpriteList* SpriteList::Of(const Scene& scene) {
  auto it = Lists().find(&scene);
  return it == Lists().end() ? nullptr : it->second.get();
}

void SpriteList::Join(SpriteRenderer& sprite) {
  std::unique_ptr<SpriteList>& list = Lists()[&sprite.scene()];
  if (!list)
    list = std::make_unique<SpriteList>();
  list->members_.push_back({&sprite, sprite.sortingOrder});
  list->dirty_ = true;
}

void SpriteList::Leave(SpriteRenderer& sprite) {
  auto it = Lists().find(&sprite.scene());
  if (it == Lists().end())
    return;
  SpriteList& list = *it->second;
  // Erasing keeps the rest in order; no sort needed.
  std::erase_if(list.members_, [&](const Member& m) { return m.sprite == &sprite; });
  std::erase(list.sorted_, &sprite);
  if (list.members_.empty())
    Lists().erase(it);
}

const std::vector<SpriteRenderer*>& SpriteList::Sorted() {
  for (Member& m : members_)
    if (m.order != m.sprite->sortingOrder) {
      m.order = m.sprite->sortingOrder;
      dirty_ = true;
    }
  if (!dirty_)
    return sorted_;
  std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) {
    if (a.order != b.order)
      return a.order < b.order;
    return a.sprite->creationSerial() < b.sprite->creationSerial();
  });
  sorted_.clear();
  for (const Member& m : members_)
    sorted_.push_back(m.sprite);
  dirty_ = false;
  ++sorts_;
  return sorted_;
}

}  // namespace eggfall
