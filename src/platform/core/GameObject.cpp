/*
 * Keeps the object tree, its ownership and the cached hierarchy activity together. Changing an
 * object's own flag or its parent recomputes the cached value and passes it down the subtree,
 * where components update their live state. Attached components are also listed with the scene,
 * which creates them.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Scene.h"

namespace eggfall {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active)
    return;
  activeSelf_ = active;
  RefreshHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An unchanged result ends the descent, since children depend only on this value and their own
  // flags. Activating a child under an inactive parent stops here and sends no hooks.
  if (now == activeInHierarchy_)
    return;
  activeInHierarchy_ = now;
  // Routines end before the components get OnDisable, so that hook runs with the old ones already
  // stopped.
  if (!now) {
    for (const auto& c : components_)
      scene_->routines().StopAllOf(*c);
  }
  // Hooks may add components or children: walk by index.
  for (std::size_t i = 0; i < components_.size(); ++i)
    components_[i]->RefreshLive();
  // Children follow after this object's own components, which gives parent-first hook order in
  // both directions.
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->RefreshHierarchy(now);
}

GameObject* GameObject::FindChild(std::string_view name) const {
  for (const auto& ch : children_)
    if (ch->name_ == name)
      return ch.get();
  return nullptr;
}

GameObject* GameObject::FindDescendant(std::string_view name) const {
  // Each child's whole subtree is searched before the next sibling, so a deep match under the
  // first child wins over a direct second child.
  for (const auto& ch : children_) {
    if (ch->name_ == name)
      return ch.get();
    if (GameObject* g = ch->FindDescendant(name))
      return g;
  }
  return nullptr;
}

// Hands ownership to the caller, who must store the result or the object dies with it; null means
// it was not a child here.
std::unique_ptr<GameObject> GameObject::DetachChild(GameObject& child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& p) { return p.get() == &child; });
  if (it == children_.end())
    return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_)
    return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this)
      return;  // would make a cycle
  // This local pointer keeps the object alive between leaving its old holder and joining the new
  // one.
  std::unique_ptr<GameObject> owned =
      parent_ ? parent_->DetachChild(*this) : scene_->TakeRoot(*this);
  if (!owned)
    return;
  if (parent) {
    owned->parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    scene_->AddRoot(std::move(owned));
  }
  // Activity may change with the new parent.
  const bool parentActive = parent ? parent->activeInHierarchy_ : true;
  const bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = !now;  // force RefreshHierarchy to see the change
    RefreshHierarchy(parentActive);
  }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  scene_->components_.push_back(&ref);
  // Before loading, or while the scene is building, creation is queued instead of running at once.
  if (scene_->loaded_ && !scene_->building_) {
    scene_->CreateComponent(ref);
  } else {
    scene_->pendingCreate_.push_back(&ref);
  }
}

}  // namespace eggfall
