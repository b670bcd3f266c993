#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/Physics2D.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

// One frame per fixed step, so frame counts read as step counts.
constexpr float kStep = PhysicsSystem::kDefaultFixedDeltaTime;

// Records the tags of the objects its own object's triggers touch, with what
// the scene looked like when the contact arrived.
class ContactLog final : public ComponentBase<ContactLog> {
 public:
  std::vector<std::string> heard;
  std::vector<Vector3> heardAt;  // this object's position at each contact
  std::function<void(GameObject& self, GameObject& other)> react;

 private:
  void OnTriggerContact(GameObject& other) override {
    heard.push_back(other.tag());
    heardAt.push_back(gameObject().transform().position());
    if (react)
      react(gameObject(), other);
  }
};

// Sets its body's velocity every frame, the way falling objects do.
class Faller final : public ComponentBase<Faller> {
 public:
  Vector2 velocity{0, 0};

 private:
  void Push() {
    if (auto* rb = gameObject().GetComponent<Rigidbody2D>())
      rb->velocity = velocity;
  }
  void OnFirstFrame() override { Push(); }
  void OnFrame() override { Push(); }
};

struct PhysicsTest : ::testing::Test {
  TestWorld world;
  PhysicsSystem* physics = nullptr;

  // Reloads run the builder again; the scene keeps the one system it has.
  std::unique_ptr<Scene> Make(std::function<void(Scene&)> build) {
    return world.MakeScene([this, build](Scene& s) {
      if (!s.GetSystem<PhysicsSystem>())
        s.AddSystem(std::make_unique<PhysicsSystem>());
      physics = s.GetSystem<PhysicsSystem>();
      build(s);
    });
  }

  static GameObject& Egg(Scene& s, Vector2 at, Vector2 velocity, const char* name = "Egg") {
    GameObject& o = s.CreateObject(name);
    o.SetTag("Obstacle");
    o.transform().SetPosition({at.x, at.y, 0});
    o.AddComponent<Rigidbody2D>();
    auto& col = o.AddComponent<CircleCollider2D>();
    col.isTrigger = true;
    col.radius = 0.5f;
    o.AddComponent<Faller>().velocity = velocity;
    o.AddComponent<ContactLog>();
    return o;
  }

  static GameObject& Catcher(Scene& s, Vector2 at, bool trigger = true,
                             const char* tag = "Player") {
    GameObject& o = s.CreateObject(tag);
    o.SetTag(tag);
    o.transform().SetPosition({at.x, at.y, 0});
    auto& col = o.AddComponent<BoxCollider2D>();
    col.isTrigger = trigger;
    col.size = {3, 1};
    o.AddComponent<ContactLog>();
    return o;
  }

  static std::vector<std::string>& Heard(GameObject* o) {
    return o->GetComponent<ContactLog>()->heard;
  }

  void Run(Scene& scene, int frames, float dt = kStep) { world.Run(scene, frames, dt); }
};

using Tags = std::vector<std::string>;

TEST_F(PhysicsTest, AFallingTriggerMeetsACatcherOnceAndBothSidesHearTheOthersTag) {
  struct Case {
    const char* name;
    bool catcherIsTrigger;
    Vector2 eggStart;
    Vector2 eggVelocity;
    Tags eggHears;
    Tags catcherHears;
  };
  const Case cases[] = {
      {"falls through a trigger catcher", true, {0, 5}, {0, -5}, {"Player"}, {"Obstacle"}},
      {"falls through solid ground", false, {0, 5}, {0, -5}, {"Player"}, {}},
      {"rests inside a trigger catcher", true, {0, 0.2f}, {0, 0}, {"Player"}, {"Obstacle"}},
      {"falls beside the catcher", true, {4, 5}, {0, -5}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* egg = nullptr;
    GameObject* catcher = nullptr;
    auto scene = Make([&](Scene& s) {
      egg = &Egg(s, c.eggStart, c.eggVelocity);
      catcher = &Catcher(s, {0, 0}, c.catcherIsTrigger);
    });
    Run(*scene, 100);
    EXPECT_EQ(Heard(egg), c.eggHears);
    EXPECT_EQ(Heard(catcher), c.catcherHears);
    // A trigger never pushes: the egg kept its velocity the whole way.
    EXPECT_NEAR(egg->transform().position().y, c.eggStart.y + c.eggVelocity.y * 100 * kStep, 1e-3);
  }
}

TEST_F(PhysicsTest, ContactsArriveAfterTheStepWithPositionsAlreadyMoved) {
  GameObject* egg = nullptr;
  GameObject* catcher = nullptr;
  std::int64_t stepsAtContact = -1;
  bool bodyMadeInHandler = false;
  auto scene = Make([&](Scene& s) {
    egg = &Egg(s, {0, 3}, {0, -5});
    catcher = &Catcher(s, {0, 0});
  });
  egg->GetComponent<ContactLog>()->react = [&](GameObject& self, GameObject&) {
    stepsAtContact = physics->stepCount();
    // The world would refuse a new body mid-step.
    GameObject& fresh = Catcher(self.scene(), {20, 20}, true, "Made");
    bodyMadeInHandler = physics->bodyCount() == 3 && fresh.GetComponent<BoxCollider2D>() != nullptr;
  };
  Run(*scene, 60);
  ASSERT_EQ(Heard(egg).size(), 1u);
  // The egg's bottom (radius 0.5) reaches the catcher's top (0.5) at y = 1,
  // after 20 steps; Box2D notices an overlap in the step after the one that
  // made it. Either way the handler sees that step finished and written back.
  EXPECT_GE(stepsAtContact, 20);
  EXPECT_LE(stepsAtContact, 21);
  const float perStep = 5 * kStep;
  EXPECT_LE(egg->GetComponent<ContactLog>()->heardAt[0].y, 1.0f + 1e-4f);
  EXPECT_GT(egg->GetComponent<ContactLog>()->heardAt[0].y, 1.0f - 2 * perStep - 1e-4f);
  EXPECT_TRUE(bodyMadeInHandler);
  EXPECT_EQ(physics->enabledBodyCount(), 3);
}

TEST_F(PhysicsTest, AHandlerThatDeactivatesOrDestroysObjectsIsSafe) {
  struct Case {
    const char* name;
    std::function<void(GameObject& self, GameObject& other)> eggReacts;
    int bodiesAfter;
    int enabledAfter;
  };
  const Case cases[] = {
      {"egg returns to its pool", [](GameObject& self, GameObject&) { self.SetActive(false); }, 3,
       1},
      {"egg is destroyed", [](GameObject& self, GameObject&) { self.scene().Destroy(self); }, 1, 1},
      {"egg destroys the catcher",
       [](GameObject& self, GameObject& other) { self.scene().Destroy(other); }, 2, 2},
      {"egg deactivates the catcher",
       [](GameObject&, GameObject& other) { other.SetActive(false); }, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameObject* catcher = nullptr;
    auto scene = Make([&](Scene& s) {
      // Both eggs reach the catcher in the same step.
      a = &Egg(s, {-0.8f, 2}, {0, -5}, "A");
      b = &Egg(s, {0.8f, 2}, {0, -5}, "B");
      catcher = &Catcher(s, {0, 0});
    });
    a->GetComponent<ContactLog>()->react = c.eggReacts;
    b->GetComponent<ContactLog>()->react = c.eggReacts;
    Run(*scene, 60);
    EXPECT_EQ(physics->bodyCount(), c.bodiesAfter);
    EXPECT_EQ(physics->enabledBodyCount(), c.enabledAfter);
  }
}

TEST_F(PhysicsTest, AnEggReturningItselfToThePoolIsStillHeardByTheCatcher) {
  // Box2D lists a contact's two sides by shape kind and then by creation
  // order; the catcher must hear the egg whichever side comes first.
  struct Case {
    const char* name;
    bool eggFirst;
    bool roundCatcher;
  };
  const Case cases[] = {
      {"box catcher, egg made first", true, false},
      {"box catcher, catcher made first", false, false},
      {"round catcher, egg made first", true, true},
      {"round catcher, catcher made first", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* egg = nullptr;
    GameObject* catcher = nullptr;
    auto scene = Make([&](Scene& s) {
      auto makeCatcher = [&] {
        if (!c.roundCatcher) {
          catcher = &Catcher(s, {0, 0});
          return;
        }
        catcher = &s.CreateObject("Player");
        catcher->SetTag("Player");
        catcher->AddComponent<CircleCollider2D>().isTrigger = true;
        catcher->AddComponent<ContactLog>();
      };
      if (!c.eggFirst)
        makeCatcher();
      egg = &Egg(s, {0, 3}, {0, -5});
      if (c.eggFirst)
        makeCatcher();
    });
    egg->GetComponent<ContactLog>()->react = [](GameObject& self, GameObject&) {
      self.SetActive(false);
    };
    Run(*scene, 60);
    EXPECT_EQ(Heard(egg), Tags{"Player"});
    EXPECT_EQ(Heard(catcher), Tags{"Obstacle"});
  }
}

TEST_F(PhysicsTest, AContactDroppedByAnEarlierOneStaysDroppedWhenTheObjectComesBack) {
  // The egg lands on two catchers in one step; its first contact sends it
  // back to the pool and out again far away, so the second contact belongs
  // to a place it has left.
  GameObject* egg = nullptr;
  GameObject* left = nullptr;
  GameObject* right = nullptr;
  auto scene = Make([&](Scene& s) {
    egg = &Egg(s, {0, 0}, {0, 0});
    left = &Catcher(s, {-1.4f, 0}, true, "Left");
    right = &Catcher(s, {1.4f, 0}, true, "Right");
  });
  egg->GetComponent<ContactLog>()->react = [](GameObject& self, GameObject&) {
    self.SetActive(false);
    self.SetActive(true);
    self.transform().SetPosition({0, 50, 0});
  };
  Run(*scene, 6);
  EXPECT_EQ(Heard(egg).size(), 1u);
  EXPECT_EQ(Heard(left).size() + Heard(right).size(), 1u);
  EXPECT_NEAR(egg->transform().position().y, 50, 1e-4);
}

TEST_F(PhysicsTest, VelocitySetEveryFrameMovesTheBodyByVelocityTimesGameTime) {
  struct Case {
    const char* name;
    float timeScale;
    float frameSeconds;
    int frames;
    Vector2 velocity;
  };
  const Case cases[] = {
      {"one step per frame", 1, kStep, 50, {0, -3}},
      {"sideways", 1, kStep, 50, {2, 1}},
      {"half speed", 0.5f, 2 * kStep, 50, {0, -3}},
      {"double speed", 2, kStep / 2, 50, {0, -3}},
      {"several steps per frame", 1, 4 * kStep, 10, {0, -3}},
      {"frames off the step", 1, 1.0f / 60, 90, {0, -3}},
      {"paused", 0, kStep, 50, {0, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* egg = nullptr;
    auto scene = Make([&](Scene& s) { egg = &Egg(s, {1, 2}, c.velocity); });
    scene->SetTimeScale(c.timeScale);
    Run(*scene, c.frames, c.frameSeconds);
    const float gameSeconds = static_cast<float>(scene->time().time);
    EXPECT_NEAR(gameSeconds, c.frames * c.frameSeconds * c.timeScale, 1e-4);
    // Time not yet worth a whole step waits for the next frame.
    const float slack = std::hypot(c.velocity.x, c.velocity.y) * kStep + 1e-4f;
    const Vector3 p = egg->transform().position();
    EXPECT_NEAR(p.x, 1 + c.velocity.x * gameSeconds, slack);
    EXPECT_NEAR(p.y, 2 + c.velocity.y * gameSeconds, slack);
    if (c.timeScale == 0) {
      EXPECT_EQ(p, (Vector3{1, 2, 0}));
      EXPECT_EQ(physics->stepCount(), 0);
    }
  }
}

TEST_F(PhysicsTest, ABodyPlacedByCodeMovesOnFromItsNewPlace) {
  GameObject* egg = nullptr;
  auto scene = Make([&](Scene& s) { egg = &Egg(s, {0, 0}, {0, -2}); });
  Run(*scene, 10);
  egg->transform().SetPosition({5, 5, 0});
  Run(*scene, 10);
  EXPECT_NEAR(egg->transform().position().x, 5, 1e-4);
  EXPECT_NEAR(egg->transform().position().y, 5 - 2 * 10 * kStep, 1e-4);
}

TEST_F(PhysicsTest, AReusedObjectGetsAFreshContactAndNoGhostAtItsOldPlace) {
  struct Case {
    const char* name;
    bool placeBeforeActivating;
    Vector2 comeBackAt;
    int oldCatcherHears;  // counting the first landing
    int newCatcherHears;
  };
  const Case cases[] = {
      {"activated then placed (pool order)", false, {10, 3}, 1, 1},
      {"placed then activated", true, {10, 3}, 1, 1},
      {"back where it left", false, {0, 0}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* egg = nullptr;
    GameObject* oldCatcher = nullptr;
    GameObject* newCatcher = nullptr;
    auto scene = Make([&](Scene& s) {
      egg = &Egg(s, {0, 3}, {0, -5});
      oldCatcher = &Catcher(s, {0, 0}, true, "Old");
      newCatcher = &Catcher(s, {10, 0}, true, "New");
    });
    Run(*scene, 30);  // lands on the old catcher
    ASSERT_EQ(Heard(egg), Tags{"Old"});
    egg->SetActive(false);
    Run(*scene, 3);
    if (c.placeBeforeActivating)
      egg->transform().SetPosition({c.comeBackAt.x, c.comeBackAt.y, 0});
    egg->SetActive(true);
    if (!c.placeBeforeActivating)
      egg->transform().SetPosition({c.comeBackAt.x, c.comeBackAt.y, 0});
    egg->GetComponent<Faller>()->velocity = {0, 0};
    Run(*scene, 1);  // any ghost would show up in this step
    egg->GetComponent<Faller>()->velocity = {0, -5};
    Run(*scene, 40);
    EXPECT_EQ(static_cast<int>(Heard(oldCatcher).size()), c.oldCatcherHears);
    EXPECT_EQ(static_cast<int>(Heard(newCatcher).size()), c.newCatcherHears);
    EXPECT_EQ(Heard(egg).size(), Heard(oldCatcher).size() + Heard(newCatcher).size());
  }
}

TEST_F(PhysicsTest, CollidersMeetOnlyWhenEachCategoryIsInTheOthersMask) {
  struct Case {
    std::uint16_t eggCategory, eggMask, catcherCategory, catcherMask;
    bool meet;
  };
  const Case cases[] = {
      {0x0001, 0xFFFF, 0x0001, 0xFFFF, true},   // defaults
      {0x0002, 0x0004, 0x0004, 0xFFFF, true},   // falling layer sees the field
      {0x0002, 0x0004, 0x0004, 0x0001, false},  // the field ignores falling objects
      {0x0002, 0x0001, 0x0004, 0xFFFF, false},  // the egg looks at another layer
      {0x0002, 0x0000, 0x0004, 0x0002, false},  // the egg sees nothing
      {0x0006, 0x0008, 0x0008, 0x0004, true},   // one shared bit is enough
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.eggCategory << "/" << c.eggMask << " vs "
                                      << c.catcherCategory << "/" << c.catcherMask);
    GameObject* egg = nullptr;
    GameObject* catcher = nullptr;
    auto scene = Make([&](Scene& s) {
      egg = &Egg(s, {0, 3}, {0, -5});
      auto* ec = egg->GetComponent<CircleCollider2D>();
      ec->category = c.eggCategory;
      ec->mask = c.eggMask;
      catcher = &Catcher(s, {0, 0});
      auto* cc = catcher->GetComponent<BoxCollider2D>();
      cc->category = c.catcherCategory;
      cc->mask = c.catcherMask;
    });
    Run(*scene, 60);
    EXPECT_EQ(Heard(egg).size(), c.meet ? 1u : 0u);
    EXPECT_EQ(Heard(catcher).size(), c.meet ? 1u : 0u);
  }
}

TEST_F(PhysicsTest, ADestroyedObjectsBodyIsGone) {
  GameObject* egg = nullptr;
  GameObject* catcher = nullptr;
  auto scene = Make([&](Scene& s) {
    egg = &Egg(s, {0, 3}, {0, -5});
    catcher = &Catcher(s, {0, 0});
  });
  EXPECT_EQ(physics->bodyCount(), 2);
  scene->Destroy(*catcher);
  EXPECT_EQ(physics->bodyCount(), 2);  // destroys wait for the end of the frame
  Run(*scene, 1);
  EXPECT_EQ(physics->bodyCount(), 1);
  EXPECT_EQ(physics->enabledBodyCount(), 1);
  Run(*scene, 60);  // the egg falls right through where the catcher was
  EXPECT_TRUE(Heard(egg).empty());
  egg->SetActive(false);
  EXPECT_EQ(physics->bodyCount(), 1);
  EXPECT_EQ(physics->enabledBodyCount(), 0);
  scene->Destroy(*egg);
  Run(*scene, 1);
  EXPECT_EQ(physics->bodyCount(), 0);
}

TEST_F(PhysicsTest, ReloadAndQuitLeaveNoBodiesBehind) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> during;  // what the egg's handler does
  };
  const Case cases[] = {
      {"reload between frames", nullptr},
      {"reload asked for by a contact", [](Scene& s) { s.ReloadFirstScene(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int builds = 0;
    GameObject* kept = nullptr;
    auto scene = Make([&](Scene& s) {
      ++builds;
      GameObject& egg = Egg(s, {0, 3}, {0, -5});
      if (c.during && builds == 1)
        egg.GetComponent<ContactLog>()->react = [&c](GameObject& self, GameObject&) {
          c.during(self.scene());
        };
      Catcher(s, {0, 0});
      Egg(s, {8, 8}, {0, 0}, "Spare");
      if (builds == 1) {
        kept = &Catcher(s, {20, 0}, true, "Kept");
        s.KeepAcrossLoads(*kept);
      }
    });
    EXPECT_EQ(physics->bodyCount(), 4);
    if (!c.during)
      scene->ReloadFirstScene();
    Run(*scene, 30);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(physics->bodyCount(), 4);  // three rebuilt and the kept one
    EXPECT_EQ(physics->enabledBodyCount(), 4);
    // The rebuilt scene works, and so does the kept catcher.
    GameObject* egg = scene->Find("Egg");
    ASSERT_NE(egg, nullptr);
    Run(*scene, 30);
    EXPECT_EQ(Heard(egg), Tags{"Player"});
    egg->transform().SetPosition({20, 3, 0});
    Run(*scene, 30);
    EXPECT_EQ(Heard(kept), Tags{"Obstacle"});

    scene->Quit();
    EXPECT_EQ(physics->bodyCount(), 0);
    Run(*scene, 5);  // nothing runs after quitting
    scene.reset();
  }
}

TEST_F(PhysicsTest, ASceneDestroyedWithoutQuittingReleasesEveryBody) {
  auto scene = Make([&](Scene& s) {
    Egg(s, {0, 0.2f}, {0, 0});
    Catcher(s, {0, 0});
    Catcher(s, {5, 0}).SetActive(false);
  });
  Run(*scene, 3);
  scene.reset();  // must not touch a body after the world is gone
  SUCCEED();
}

}  // namespace
}  // namespace eggfall
