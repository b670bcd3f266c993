/*
 * Owns the tree of scene objects and drives their components through creation, frames, destruction
 * and unloading. roots_ and each object's children own the objects, while components_ is a flat
 * list of raw pointers that the frame loop walks. Removal therefore keeps an order: hooks first,
 * then the pointers leave the flat lists, then the owning pointers are released. Destroy, Quit and
 * a reload request made during a frame are only recorded, and RunFrame acts on them once its
 * stages are over. Until Load has run the builder, instantiated components wait in pendingCreate_.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/CloneMap.h"
#include "platform/core/Log.h"

namespace eggfall {

// services.log must not be null, since it is dereferenced here. The scheduler keeps a reference to
// time_, so it sees RunFrame's clock updates without being told.
Scene::Scene(Services services, Builder firstScene)
    : services_(services), builder_(std::move(firstScene)), routines_(time_, *services.log) {
  components_.reserve(1024);
  pendingDestroy_.reserve(64);
}

Scene::~Scene() {
  if (!quit_)
    UnloadAll(true);
}

// While building_ is set, Instantiate queues its components in pendingCreate_, so their OnCreate
// does not run against a half-built scene. loaded_ is set before CreatePending so that an object
// instantiated from an OnCreate is created at once.
void Scene::Load() {
  building_ = true;
  if (builder_)
    builder_(*this);
  building_ = false;
  loaded_ = true;
  CreatePending();
}

void Scene::CreateComponent(Component& c) {
  if (c.created_ || c.destroyed_)
    return;
  c.created_ = true;
  c.OnCreate();
  c.RefreshLive();
}

void Scene::CreatePending() {
  // Creation may add components; they join the end of the list.
  for (std::size_t i = 0; i < pendingCreate_.size(); ++i)
    CreateComponent(*pendingCreate_[i]);
  pendingCreate_.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *owned;
  if (parent) {
    ref.parent_ = parent;
    ref.activeInHierarchy_ = parent->activeInHierarchy_ && ref.activeSelf_;
    parent->children_.push_back(std::move(owned));
  } else {
    roots_.push_back(std::move(owned));
  }
  return ref;
}

// Copies depth first, parent before children, so made and components_ receive the components in
// hierarchy order. map pairs each original with its copy for the later remapping of references.
GameObject& Scene::CopyTree(const GameObject& original, GameObject* parent, CloneMap& map,
                            std::vector<Component*>& made) {
  GameObject& copy = CreateObject(original.name_, parent);
  copy.tag_ = original.tag_;
  copy.activeSelf_ = original.activeSelf_;
  copy.activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && copy.activeSelf_;
  copy.transform_.localPosition_ = original.transform_.localPosition_;
  copy.transform_.localRotation_ = original.transform_.localRotation_;
  copy.transform_.localScale_ = original.transform_.localScale_;
  map.Add(&original, &copy);
  for (const auto& c : original.components_) {
    std::unique_ptr<Component> cc = c->Clone();
    if (!cc) {
      log().Error("A component of '" + original.name_ + "' cannot be copied; the copy lacks it");
      continue;
    }
    cc->owner_ = &copy;
    map.Add(c.get(), cc.get());
    made.push_back(cc.get());
    components_.push_back(cc.get());
    copy.components_.push_back(std::move(cc));
  }
  for (const auto& ch : original.children_)
    CopyTree(*ch, &copy, map, made);
  return copy;
}

GameObject& Scene::Instantiate(const GameObject& original, Vector3 position, float rotation,
                               GameObject* parent) {
  CloneMap map;
  std::vector<Component*> made;
  GameObject& copy = CopyTree(original, parent, map, made);
  copy.name_ += "(Clone)";
  // These are world values, converted through the parent that CopyTree has already set, and they
  // are in place before an OnCreate below can read them.
  copy.transform_.SetPosition(position);
  copy.transform_.SetRotation(rotation);
  // Remapping waits for the whole tree because a component may refer to an object copied after it.
  for (Component* c : made)
    c->RemapReferences(map);
  if (loaded_ && !building_) {
    for (Component* c : made)
      CreateComponent(*c);
  } else {
    pendingCreate_.insert(pendingCreate_.end(), made.begin(), made.end());
  }
  return copy;
}

// Marks the whole subtree but queues just its top. If a child was queued before its parent,
// CommitDestroys drops the child's entry, as the parent takes it along.
void Scene::Destroy(GameObject& object) {
  if (object.destroyRequested_)
    return;
  std::function<void(GameObject&)> mark = [&](GameObject& o) {
    o.destroyRequested_ = true;
    for (const auto& ch : o.children_)
      mark(*ch);
  };
  mark(object);
  pendingDestroy_.push_back(&object);
}

void Scene::KeepAcrossLoads(GameObject& object) {
  GameObject* root = &object;
  while (root->parent_)
    root = root->parent_;
  if (root != &object)
    log().Warning("Only root objects can be kept across loads; keeping its root");
  // UnloadAll reads this flag on roots alone, so a mark on a child would have no effect.
  root->keptAcrossLoads_ = true;
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject& object) {
  auto it =
      std::find_if(roots_.begin(), roots_.end(), [&](const auto& p) { return p.get() == &object; });
  if (it == roots_.end())
    return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  roots_.erase(it);
  return owned;
}

void Scene::AddRoot(std::unique_ptr<GameObject> object) {
  roots_.push_back(std::move(object));
}

// Walks by index because a hook may add components or children and reallocate the vectors. live_
// drops before OnDisable, so the hook already finds the component not live.
void Scene::DisableTree(GameObject& object) {
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    routines_.StopAllOf(c);
    if (c.live_) {
      c.live_ = false;
      c.OnDisable();
    }
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i)
    DisableTree(*object.children_[i]);
}

void Scene::DestroyTree(GameObject& object) {
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.destroyed_)
      continue;
    c.destroyed_ = true;
    c.live_ = false;
    // A component that never had OnCreate gets no OnDestroyed either.
    if (c.created_)
      c.OnDestroyed();
    routines_.StopAllOf(c);  // a routine started in OnDestroyed must not outlive it
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i)
    DestroyTree(*object.children_[i]);
}

void Scene::TearDown(const std::vector<GameObject*>& objects) {
  // Every object hears OnDisable before any hears OnDestroyed, so a
  // component saving on disable still sees the others intact.
  for (GameObject* o : objects)
    DisableTree(*o);
  for (GameObject* o : objects)
    DestroyTree(*o);
}

// Loops because OnDisable and OnDestroyed may request further destroys, which land in the emptied
// pendingDestroy_ and form the next batch.
void Scene::CommitDestroys() {
  while (!pendingDestroy_.empty()) {
    std::vector<GameObject*> batch;
    batch.swap(pendingDestroy_);
    // Children of a destroyed object go with it.
    std::erase_if(batch, [](GameObject* o) {
      for (GameObject* p = o->parent_; p; p = p->parent_)
        if (p->destroyRequested_)
          return true;
      return false;
    });
    TearDown(batch);
    // The raw pointers must go while the components still exist, since the predicate reads
    // destroyed_ through them.
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    std::erase_if(pendingCreate_, [](Component* c) { return c->destroyed_; });
    for (GameObject* o : batch) {
      std::unique_ptr<GameObject> owned = o->parent_ ? o->parent_->DetachChild(*o) : TakeRoot(*o);
      owned.reset();
    }
  }
  componentsRemoved_ = false;
}

// Systems are told first, while the objects still exist. The roots to unload are chosen before the
// hooks run, so a root added by a hook is not in doomed and stays.
void Scene::UnloadAll(bool includeKept) {
  for (auto& s : systems_)
    s->OnSceneUnload(*this);
  std::vector<GameObject*> doomed;
  for (const auto& r : roots_)
    if (includeKept || !r->keptAcrossLoads_)
      doomed.push_back(r.get());
  TearDown(doomed);
  std::erase_if(components_, [](Component* c) { return c->destroyed_; });
  std::erase_if(pendingCreate_, [](Component* c) { return c->destroyed_; });
  pendingDestroy_.clear();
  std::erase_if(roots_, [&](const auto& r) {
    return std::find(doomed.begin(), doomed.end(), r.get()) != doomed.end();
  });
  componentsRemoved_ = false;
}

namespace {
// The first active object, in hierarchy order, that `matches`.
template <class Match>
GameObject* FirstActive(GameObject& o, const Match& matches) {
  // An inactive object hides its whole subtree from the search.
  if (!o.activeInHierarchy())
    return nullptr;
  if (matches(o))
    return &o;
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (GameObject* g = FirstActive(o.child(i), matches))
      return g;
  return nullptr;
}
}  // namespace

GameObject* Scene::Find(std::string_view name) const {
  for (const auto& r : roots_)
    if (GameObject* g = FirstActive(*r, [&](const GameObject& o) { return o.name() == name; }))
      return g;
  return nullptr;
}

namespace {
void CollectTagged(GameObject& o, std::string_view tag, std::vector<GameObject*>& out) {
  if (!o.activeInHierarchy())
    return;
  if (o.tag() == tag)
    out.push_back(&o);
  for (std::size_t i = 0; i < o.childCount(); ++i)
    CollectTagged(o.child(i), tag, out);
}
}  // namespace

void Scene::FindObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  for (const auto& r : roots_)
    CollectTagged(*r, tag, out);
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  // Called every frame by some components (the main camera): no allocation.
  for (const auto& r : roots_)
    if (GameObject* g = FirstActive(*r, [&](const GameObject& o) { return o.tag() == tag; }))
      return g;
  return nullptr;
}

void Scene::AddSystem(std::unique_ptr<SceneSystem> system) {
  systems_.push_back(std::move(system));
}

void Scene::RunFrame(float unscaledDelta) {
  if (quit_)
    return;
  inFrame_ = true;
  time_.unscaledDeltaTime = unscaledDelta;
  // With unscaledDelta 0.02 and a time scale of 0.5, deltaTime is 0.01: time gains 0.01 and
  // realtimeSinceStartup 0.02.
  time_.deltaTime = unscaledDelta * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.realtimeSinceStartup += unscaledDelta;
  ++time_.frameCount;

  stage_ = FrameStage::FirstFrame;
  // The count is taken before the walk, so components added by a hook wait. Having missed this
  // stage, they lack started_ and are skipped by OnFrame and OnLateFrame until the next frame.
  std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->live_ && !c->started_) {
      c->started_ = true;
      c->OnFirstFrame();
    }
  }
  stage_ = FrameStage::Systems;
  for (auto& s : systems_)
    s->Step(*this);
  stage_ = FrameStage::Frame;

  n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->live_ && c->started_)
      c->OnFrame();
  }
  stage_ = FrameStage::Routines;
  routines_.ResumeAll();
  stage_ = FrameStage::LateFrame;
  n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->live_ && c->started_)
      c->OnLateFrame();
  }

  stage_ = FrameStage::End;
  CommitDestroys();
  // Cleared before the pending quit is handled, or Quit would only postpone itself again.
  inFrame_ = false;
  stage_ = FrameStage::None;
  if (quitPending_) {
    quitPending_ = false;
    Quit();
    return;
  }
  if (reloadRequested_) {
    // Cleared first so that a reload requested while unloading or rebuilding is honoured at the
    // end of the next frame.
    reloadRequested_ = false;
    UnloadAll(false);
    building_ = true;
    if (builder_)
      builder_(*this);
    building_ = false;
    CreatePending();
  }
}

void Scene::DispatchTriggerContact(GameObject& self, GameObject& other) {
  for (std::size_t i = 0; i < self.components_.size(); ++i) {
    Component& c = *self.components_[i];
    // live_ is read per component because an earlier handler may have disabled a later one.
    if (c.live_)
      c.OnTriggerContact(other);
  }
}

void Scene::AppPause(bool paused) {
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (components_[i]->live_)
      components_[i]->OnAppPause(paused);
}

void Scene::AppFocus(bool focused) {
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (components_[i]->live_)
      components_[i]->OnAppFocus(focused);
}

void Scene::Quit() {
  if (quit_)
    return;
  // Unloading now would free components the frame is still walking.
  if (inFrame_) {
    quitPending_ = true;
    return;
  }
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (components_[i]->live_)
      components_[i]->OnAppQuit();
  // Destroys requested so far, including by OnAppQuit, finish before everything else unloads.
  // quit_ is set last and keeps the destructor from unloading again.
  CommitDestroys();
  UnloadAll(true);
  quit_ = true;
}

}  // namespace eggfall
