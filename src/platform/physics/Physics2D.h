#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/SceneSystem.h"

class b2Body;
class b2World;

namespace eggfall {

class PhysicsSystem;

/// A 2D body moved by a velocity that the game sets (typically every frame).
/// The physics step moves the object by it; there is no gravity (falling
/// objects set their own speed). Code may also place the object through its
/// transform: the next step takes the new position over.
class Rigidbody2D final : public ComponentBase<Rigidbody2D> {
 public:
  /// World units per second of game time.
  Vector2 velocity{0, 0};
};

/// A collider of its object's body. Every object with a collider has one
/// body: moved by velocity when it has a `Rigidbody2D`, otherwise carried
/// along with its transform (the catcher, the ground). A trigger collider
/// reports the first contact with another collider to its own object's
/// components (`OnTriggerContact`), after the physics step; it never pushes.
///
/// Colliders meet when each one's `category` is in the other's `mask`.
/// The shape follows the object's world scale. An object has at most one
/// collider.
class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vector2 offset{0, 0};
  std::uint16_t category = 0x0001;
  std::uint16_t mask = 0xFFFF;

 protected:
  Collider2D() = default;
  Collider2D(const Collider2D& other);

 private:
  friend class PhysicsSystem;
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroyed() override;

  PhysicsSystem* system_ = nullptr;
  b2Body* body_ = nullptr;
  Rigidbody2D* rigidbody_ = nullptr;
  Vector3 syncedPosition_{};
  float syncedRotation_ = 0;
  Vector3 syncedScale_{};
};

/// An axis-aligned box (before rotation), `size` in world units at scale 1.
class BoxCollider2D final : public Collider2D {
 public:
  Vector2 size{1, 1};

 protected:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<BoxCollider2D>(*this);
  }
};

/// A circle, `radius` in world units at scale 1 (the larger of x and y).
class CircleCollider2D final : public Collider2D {
 public:
  float radius = 0.5f;

 protected:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<CircleCollider2D>(*this);
  }
};

/// The scene's 2D physics: steps a Box2D world on a fixed step of game time
/// (`fixedDeltaTime`, accumulated from each frame's scaled time, so nothing
/// moves while the time scale is 0), keeps every live collider's body in
/// line with its object (activity, placement by code, scale), and after each
/// step hands the contacts that began in it to the trigger colliders'
/// objects through `Scene::DispatchTriggerContact`. A contact whose objects
/// were deactivated or destroyed by an earlier contact of the same step is
/// dropped.
///
/// Add one per scene before it loads; colliders created without one take no
/// part in contacts.
class PhysicsSystem final : public SceneSystem {
 public:
  static constexpr float kDefaultFixedDeltaTime = 0.02f;

  PhysicsSystem();
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  float fixedDeltaTime = kDefaultFixedDeltaTime;
  /// Bound on fixed steps per frame, so a long stall does not snowball.
  int maxStepsPerFrame = 8;

  void Step(Scene& scene) override;
  void OnSceneUnload(Scene& scene) override;

  /// Bodies alive and bodies taking part now (tests, benchmarks).
  int bodyCount() const;
  int enabledBodyCount() const;
  /// Drops the part of a fixed step left over from earlier frames, so the
  /// next steps fall on the same frames whatever ran before (a new run).
  void ResetStep() { accumulator_ = 0; }
  /// Fixed steps run so far.
  std::int64_t stepCount() const { return steps_; }

 private:
  friend class Collider2D;
  class ContactQueue;
  struct Contact {
    Collider2D* a;
    Collider2D* b;
    /// Its place in the order the world reported contacts: the sort keeps
    /// equal ones in that order without the buffer a stable sort takes.
    std::size_t reported;
  };

  void Register(Collider2D& c);
  void Unregister(Collider2D& c);
  void Enable(Collider2D& c);
  void Disable(Collider2D& c);
  void StrikeQueuedContacts(Collider2D& c);
  void Rebuild(Collider2D& c);
  void SyncBeforeStep(Collider2D& c);
  void Dispatch(Scene& scene);

  std::unique_ptr<b2World> world_;
  std::unique_ptr<ContactQueue> listener_;
  std::vector<Collider2D*> colliders_;
  std::vector<Contact> contacts_;
  double accumulator_ = 0;
  std::int64_t steps_ = 0;
};

}  // namespace eggfall
