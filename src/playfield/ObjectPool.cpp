/*
 * Reuses scene objects through a last-in, first-out stack of pointers and copies the template when
 * the stack is empty. Both ways of handing one out raise `outstanding_`, and a return lowers it.
 */
#include "playfield/ObjectPool.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace eggfall {

ObjectPool::ObjectPool(GameObject& templateObject) : template_(&templateObject) {}

void ObjectPool::FillObjectPool(int quantity) {
  if (quantity <= 0 || !template_)
    return;
  objectPool_.reserve(objectPool_.size() + static_cast<std::size_t>(quantity));
  for (int i = 0; i < quantity; ++i) {
    const Transform& t = template_->transform();
    GameObject& copy = template_->scene().Instantiate(*template_, t.position(), t.rotation());
    ++made_;
    // A filled copy never went out, so it does not count as returned.
    ++outstanding_;
    AddObjectToPool(copy);
  }
}

void ObjectPool::AddObjectToPool(GameObject& object) {
  object.SetActive(false);
  objectPool_.push_back(&object);
  // Stops at 0, so an object returned without having been taken still joins the stack but cannot
  // make the count negative.
  if (outstanding_ > 0)
    --outstanding_;
}

GameObject* ObjectPool::GetObjectFromPool() {
  GameObject* object = nullptr;
  if (!objectPool_.empty()) {
    object = objectPool_.back();
    objectPool_.pop_back();
    object->SetActive(true);
  } else if (template_) {
    const Transform& t = template_->transform();
    object = &template_->scene().Instantiate(*template_, t.position(), t.rotation());
    object->SetActive(true);
    ++made_;
  } else {
    return nullptr;
  }
  // The peak only rises: five out, two back and one more out leaves 4 outstanding and a peak of 5.
  if (++outstanding_ > peakOutstanding_)
    peakOutstanding_ = outstanding_;
  return object;
}

}  // namespace eggfall
