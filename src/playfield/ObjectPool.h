#pragma once

#include <vector>

namespace eggfall {

class GameObject;

/// A stack of inactive copies of one template object, so that a run does not
/// create and destroy an object for every egg or trap.
///
/// The pool never destroys an object and never shrinks: objects handed out
/// belong to the scene until they come back, and a copy made because the
/// stack was empty joins the stack when it is returned, so the pool grows to
/// the largest number of its objects ever out at once.
class ObjectPool {
 public:
  /// A pool with no template: it hands out only what was returned to it.
  ObjectPool() = default;
  /// Remembers the template; the stack starts empty.
  explicit ObjectPool(GameObject& templateObject);

  /// Makes `quantity` copies of the template (at the template's own position
  /// and rotation) and adds each to the pool. 0 or less does nothing.
  void FillObjectPool(int quantity);
  /// Deactivates the object, then pushes it on the stack. No check is made
  /// whether it came from this pool or is already in it.
  void AddObjectToPool(GameObject& object);
  /// Pops the most recently returned object and activates it; when the stack
  /// is empty, returns a new active copy of the template without recording
  /// it (templates sit inactive in the scene, so the copy is activated).
  /// Null only for a pool without a template whose stack is empty.
  GameObject* GetObjectFromPool();

  /// Objects ready for reuse.
  int count() const { return static_cast<int>(objectPool_.size()); }
  /// Copies of the template this pool has made so far.
  int made() const { return made_; }
  /// Objects taken and not yet returned, and the most there ever were.
  int outstanding() const { return outstanding_; }
  int peakOutstanding() const { return peakOutstanding_; }
  GameObject* templateObject() const { return template_; }

 private:
  GameObject* template_ = nullptr;
  std::vector<GameObject*> objectPool_;
  int made_ = 0;
  int outstanding_ = 0;
  int peakOutstanding_ = 0;
};

}  // namespace eggfall
