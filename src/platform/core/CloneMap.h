#pragma once

#include <unordered_map>

namespace eggfall {

class GameObject;
class Component;

/// Maps every object and component of a copied template tree to its copy.
/// Components whose fields point into their own tree remap them in
/// `Component::RemapReferences`, so a copy never points back into its template.
class CloneMap {
 public:
  void Add(const GameObject* from, GameObject* to) { objects_[from] = to; }
  void Add(const Component* from, Component* to) { components_[from] = to; }

  /// Replaces `ref` with its copy when it points into the copied tree; leaves
  /// references to objects outside the tree alone.
  void Remap(GameObject*& ref) const {
    if (auto it = objects_.find(ref); it != objects_.end())
      ref = it->second;
  }
  template <class T>
  void Remap(T*& ref) const {
    if (auto it = components_.find(ref); it != components_.end())
      ref = static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<const GameObject*, GameObject*> objects_;
  std::unordered_map<const Component*, Component*> components_;
};

}  // namespace eggfall
