#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CloneMap.h"
#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace eggfall {

class Scene;

/// A scene object: name, tag, activity, a place in the hierarchy, a transform
/// and components. Objects are made and owned by their `Scene` (roots) or
/// their parent (children); never delete one, call `Scene::Destroy`.
class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every parent active.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Changes activity; components becoming live or not get OnEnable/OnDisable
  /// now, in hierarchy order, and deactivation ends their routines.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  GameObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject& child(std::size_t i) const { return *children_[i]; }
  /// The direct child with this name, active or not, or null.
  GameObject* FindChild(std::string_view name) const;
  /// Depth-first search below this object (not itself), active or not.
  GameObject* FindDescendant(std::string_view name) const;
  /// Moves this object under `parent` (null: to the scene's roots), keeping
  /// its local transform.
  void SetParent(GameObject* parent);

  /// Adds a component; after the scene has loaded it is created (and enabled
  /// when live) at once.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()))
        return t;
    return nullptr;
  }
  /// This object first, then its descendants depth-first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_)
      return nullptr;
    if (T* t = GetComponent<T>())
      return t;
    for (const auto& ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive))
        return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_)
      return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()))
        out.push_back(t);
    for (const auto& ch : children_)
      ch->GetComponentsInChildren(out, includeInactive);
  }
  std::size_t componentCount() const { return components_.size(); }
  Component& component(std::size_t i) const { return *components_[i]; }

  Scene& scene() const { return *scene_; }
  /// Destroy was requested; the object goes at the end of the frame.
  bool destroyRequested() const { return destroyRequested_; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> c);
  void RefreshHierarchy(bool parentActive);
  std::unique_ptr<GameObject> DetachChild(GameObject& child);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyRequested_ = false;
  bool keptAcrossLoads_ = false;
  GameObject* parent_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

}  // namespace eggfall
