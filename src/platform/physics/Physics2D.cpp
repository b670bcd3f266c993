#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

#include <box2d/box2d.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace eggfall {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

Collider2D* ColliderOf(b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}
}  // namespace

// Box2D calls back in the middle of its step, when the world may not be
// touched; contacts are only queued here and handed out after the step.
class PhysicsSystem::ContactQueue final : public b2ContactListener {
 public:
  explicit ContactQueue(std::vector<Contact>& out) : out_(out) {}
  void BeginContact(b2Contact* contact) override {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a && b && (a->isTrigger || b->isTrigger))
      out_.push_back({a, b, out_.size()});
  }

 private:
  std::vector<Contact>& out_;
};

Collider2D::Collider2D(const Collider2D& other)
    : Component(other),
      isTrigger(other.isTrigger),
      offset(other.offset),
      category(other.category),
      mask(other.mask) {}

void Collider2D::OnCreate() {
  system_ = scene().GetSystem<PhysicsSystem>();
  if (system_)
    system_->Register(*this);
}

void Collider2D::OnEnable() {
  if (system_)
    system_->Enable(*this);
}

void Collider2D::OnDisable() {
  if (system_)
    system_->Disable(*this);
}

void Collider2D::OnDestroyed() {
  if (system_)
    system_->Unregister(*this);
  system_ = nullptr;
}

PhysicsSystem::PhysicsSystem()
    : world_(std::make_unique<b2World>(b2Vec2(0, 0))),
      listener_(std::make_unique<ContactQueue>(contacts_)) {
  world_->SetContactListener(listener_.get());
  world_->SetAllowSleeping(false);
  colliders_.reserve(256);
  contacts_.reserve(64);
}

PhysicsSystem::~PhysicsSystem() {
  for (Collider2D* c : colliders_) {
    c->body_ = nullptr;
    c->system_ = nullptr;
  }
}

void PhysicsSystem::Register(Collider2D& c) {
  if (c.body_)
    return;
  GameObject& o = c.gameObject();
  if (std::any_of(colliders_.begin(), colliders_.end(),
                  [&](Collider2D* other) { return &other->gameObject() == &o; })) {
    o.scene().log().Warning("'" + o.name() +
                            "' has more than one collider; only the first takes part in contacts");
    c.system_ = nullptr;
    return;
  }
  c.rigidbody_ = o.GetComponent<Rigidbody2D>();
  b2BodyDef def;
  def.type = c.rigidbody_ ? b2_dynamicBody : b2_kinematicBody;
  def.fixedRotation = true;
  def.allowSleep = false;
  def.gravityScale = 0;
  const Vector3 p = o.transform().position();
  def.position.Set(p.x, p.y);
  def.angle = o.transform().rotation() * kDegToRad;
  def.enabled = false;  // enabled when the collider becomes live
  c.body_ = world_->CreateBody(&def);
  colliders_.push_back(&c);
  Rebuild(c);
}

void PhysicsSystem::Unregister(Collider2D& c) {
  if (!c.body_)
    return;
  world_->DestroyBody(c.body_);
  c.body_ = nullptr;
  std::erase(colliders_, &c);
  StrikeQueuedContacts(c);
}

void PhysicsSystem::StrikeQueuedContacts(Collider2D& c) {
  // Struck out in place rather than erased: this runs from handlers while
  // Dispatch walks the queue.
  for (Contact& k : contacts_) {
    if (k.a == &c)
      k.a = nullptr;
    if (k.b == &c)
      k.b = nullptr;
  }
}

void PhysicsSystem::Rebuild(Collider2D& c) {
  b2Body* body = c.body_;
  while (b2Fixture* f = body->GetFixtureList())
    body->DestroyFixture(f);
  const Vector3 s = c.gameObject().transform().lossyScale();
  const float sx = std::fabs(s.x), sy = std::fabs(s.y);
  b2FixtureDef fd;
  fd.isSensor = c.isTrigger;
  fd.density = 1;
  fd.filter.categoryBits = c.category;
  fd.filter.maskBits = c.mask;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  b2PolygonShape box;
  b2CircleShape circle;
  if (auto* bc = dynamic_cast<BoxCollider2D*>(&c)) {
    const float hx = std::max(0.001f, bc->size.x * sx / 2);
    const float hy = std::max(0.001f, bc->size.y * sy / 2);
    box.SetAsBox(hx, hy, b2Vec2(c.offset.x * sx, c.offset.y * sy), 0);
    fd.shape = &box;
  } else if (auto* cc = dynamic_cast<CircleCollider2D*>(&c)) {
    circle.m_radius = std::max(0.001f, cc->radius * std::max(sx, sy));
    circle.m_p.Set(c.offset.x * sx, c.offset.y * sy);
    fd.shape = &circle;
  } else {
    return;
  }
  body->CreateFixture(&fd);
  c.syncedScale_ = s;
}

void PhysicsSystem::Enable(Collider2D& c) {
  if (!c.body_)
    return;
  if (!c.rigidbody_)
    c.rigidbody_ = c.gameObject().GetComponent<Rigidbody2D>();
  SyncBeforeStep(c);
  c.body_->SetEnabled(true);
}

void PhysicsSystem::Disable(Collider2D& c) {
  if (!c.body_)
    return;
  c.body_->SetEnabled(false);
  // Liveness at dispatch is not enough: a handler may send the object back
  // out of its pool elsewhere before its other contacts of the step come up.
  StrikeQueuedContacts(c);
}

void PhysicsSystem::SyncBeforeStep(Collider2D& c) {
  const Transform& t = c.gameObject().transform();
  const Vector3 p = t.position();
  const float r = t.rotation();
  // Code placed or turned the object since the last step: the body follows.
  if (!(p == c.syncedPosition_) || r != c.syncedRotation_)
    c.body_->SetTransform(b2Vec2(p.x, p.y), r * kDegToRad);
  c.syncedPosition_ = p;
  c.syncedRotation_ = r;
  if (!(t.lossyScale() == c.syncedScale_))
    Rebuild(c);
  if (c.rigidbody_) {
    c.body_->SetLinearVelocity(b2Vec2(c.rigidbody_->velocity.x, c.rigidbody_->velocity.y));
  }
}

void PhysicsSystem::Step(Scene& scene) {
  accumulator_ += scene.time().deltaTime;
  int steps = 0;
  while (accumulator_ >= fixedDeltaTime) {
    accumulator_ -= fixedDeltaTime;
    if (++steps > maxStepsPerFrame) {
      accumulator_ = 0;
      break;
    }
    for (Collider2D* c : colliders_)
      if (c->body_->IsEnabled())
        SyncBeforeStep(*c);
    contacts_.clear();
    world_->Step(fixedDeltaTime, 6, 2);
    ++steps_;
    for (Collider2D* c : colliders_) {
      if (!c->rigidbody_ || !c->body_->IsEnabled())
        continue;
      Transform& t = c->gameObject().transform();
      const b2Vec2 bp = c->body_->GetPosition();
      Vector3 p = t.position();
      p.x = bp.x;
      p.y = bp.y;
      t.SetPosition(p);
      c->syncedPosition_ = t.position();
    }
    Dispatch(scene);
  }
}

void PhysicsSystem::Dispatch(Scene& scene) {
  auto live = [](const Collider2D& c) {
    return c.isActiveAndEnabled() && !c.gameObject().destroyRequested();
  };
  // The contacts of one step come in the order of the world's internal
  // lists, which depend on what was made and reused before; sorted by where
  // the two objects are (each pair turned the same way), one step's contacts
  // are handled in an order that only the play itself decides: an egg and a
  // trap caught in the same step score the same in a replay.
  // A total order on floats (NaN included), so the sort stays well defined.
  auto order = [](float f) {
    std::int32_t i = 0;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? std::numeric_limits<std::int32_t>::min() - i - 1 : i;
  };
  auto key = [&](const Collider2D* c) {
    if (!c)
      return std::tuple<std::int32_t, std::int32_t, int>{std::numeric_limits<std::int32_t>::max(),
                                                         0, 0};
    const Vector3 p = c->gameObject().transform().position();
    return std::tuple<std::int32_t, std::int32_t, int>{order(p.x), order(p.y), c->category};
  };
  for (Contact& k : contacts_)
    if (key(k.b) < key(k.a))
      std::swap(k.a, k.b);
  // A frame's sort allocates nothing: equal keys keep the order reported.
  std::sort(contacts_.begin(), contacts_.end(), [&](const Contact& l, const Contact& r) {
    return std::tuple(key(l.a), key(l.b), l.reported) < std::tuple(key(r.a), key(r.b), r.reported);
  });
  // By index and by copy: handlers strike out contacts of objects they
  // deactivate (an egg goes back to its pool), and an unload empties the queue.
  for (std::size_t i = 0; i < contacts_.size(); ++i) {
    const Contact k = contacts_[i];
    if (!k.a || !k.b || !live(*k.a) || !live(*k.b))
      continue;
    // Both sides hear the contact even when the first handler takes its own
    // object away; only the object's later contacts are dropped.
    if (k.a->isTrigger)
      scene.DispatchTriggerContact(k.a->gameObject(), k.b->gameObject());
    if (i >= contacts_.size())
      break;
    if (k.b->isTrigger)
      scene.DispatchTriggerContact(k.b->gameObject(), k.a->gameObject());
  }
  contacts_.clear();
}

void PhysicsSystem::OnSceneUnload(Scene& scene) {
  (void)scene;
  // Each body goes with its collider as the unload destroys it; an object
  // kept across the load keeps its body and its contacts.
  contacts_.clear();
  accumulator_ = 0;
}

int PhysicsSystem::bodyCount() const {
  return static_cast<int>(colliders_.size());
}

int PhysicsSystem::enabledBodyCount() const {
  return static_cast<int>(std::count_if(colliders_.begin(), colliders_.end(),
                                        [](Collider2D* c) { return c->body_->IsEnabled(); }));
}

}  // namespace eggfall
