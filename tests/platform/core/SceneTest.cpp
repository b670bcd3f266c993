/*
 * Checks how a scene copies, finds, destroys and keeps objects, how it reloads, quits and scales
 * time, and how a child's transform follows its parent's. Destroy and a reload wait for the end of
 * a frame, as does a quit asked for inside one, so the tests look at the scene both before and
 * after running frames. Small components report through counters that belong to the test, because
 * the components themselves are gone by the time the counts are read.
 */
#include <gtest/gtest.h>

#include "platform/core/SingletonComponent.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

// A template component that points at a child of its own object, at its own
// sibling component, and at an object outside the template.
class Linked final : public ComponentBase<Linked> {
 public:
  GameObject* inner = nullptr;
  Linked* buddy = nullptr;
  GameObject* outside = nullptr;
  int destroyedCalls = 0;
  // Points at a counter in the test, which must outlive the scene; null means that nobody is
  // counting.
  int* destroyedCounter = nullptr;

 protected:
  // All three pointers go through the map, since the component can't tell which targets were
  // copied with it. One with no copy, like outside, must come through unchanged.
  void RemapReferences(const CloneMap& map) override {
    map.Remap(inner);
    map.Remap(buddy);
    map.Remap(outside);
  }

 private:
  void OnDestroyed() override {
    if (destroyedCounter)
      ++*destroyedCounter;
  }
};

TEST(SceneTest, InstantiateCopiesTheTreeAndRemapsInnerReferences) {
  TestWorld world;
  GameObject* tmpl = nullptr;
  GameObject* world_object = nullptr;
  auto scene = world.MakeScene([&](Scene& s) {
    world_object = &s.CreateObject("Outside");
    tmpl = &s.CreateObject("Egg");
    tmpl->SetTag("Obstacle");
    GameObject& shell = s.CreateObject("Shell", tmpl);
    auto& l = tmpl->AddComponent<Linked>();
    l.inner = &shell;
    // Points at itself, so the copy's buddy must be the copy and not the template's component.
    l.buddy = &l;
    l.outside = world_object;
    tmpl->SetActive(false);
  });

  GameObject& copy = scene->Instantiate(*tmpl, {1, 2, 0}, 90);
  EXPECT_EQ(copy.name(), "Egg(Clone)");
  EXPECT_EQ(copy.tag(), "Obstacle");
  EXPECT_FALSE(copy.activeSelf());  // copies keep the template's activity
  EXPECT_EQ(copy.transform().position(), (Vector3{1, 2, 0}));
  EXPECT_FLOAT_EQ(copy.transform().rotation(), 90);
  // Asserted first because the next line reads through the pointer.
  ASSERT_NE(copy.FindChild("Shell"), nullptr);
  EXPECT_EQ(copy.FindChild("Shell")->name(), "Shell");  // only the root is renamed

  auto* l = copy.GetComponent<Linked>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->inner, copy.FindChild("Shell"));
  EXPECT_EQ(l->buddy, l);
  EXPECT_EQ(l->outside, world_object);
  EXPECT_NE(l, tmpl->GetComponent<Linked>());
}

TEST(SceneTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  TestWorld world;
  int destroyed = 0;
  GameObject* obj = nullptr;
  auto scene = world.MakeScene([&](Scene& s) {
    obj = &s.CreateObject("Bomb");
    obj->SetTag("Obstacle");
    obj->AddComponent<Linked>().destroyedCounter = &destroyed;
    s.CreateObject("Fuse", obj).AddComponent<Linked>().destroyedCounter = &destroyed;
  });
  scene->Destroy(*obj);
  scene->Destroy(*obj);  // twice is harmless
  // Until the frame ends the object can still be found and its pointer still holds; only the
  // request is marked.
  EXPECT_EQ(scene->Find("Bomb"), obj);
  EXPECT_TRUE(obj->destroyRequested());
  EXPECT_EQ(destroyed, 0);
  world.Run(*scene, 1);
  // One each for Bomb and its child Fuse. Had the second Destroy call counted, there would be
  // more.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(scene->Find("Bomb"), nullptr);
  EXPECT_EQ(scene->FindWithTag("Obstacle"), nullptr);
  EXPECT_EQ(scene->rootCount(), 0u);
}

TEST(SceneTest, FindSkipsInactiveObjectsButFindChildDoesNot) {
  TestWorld world;
  GameObject* ui = nullptr;
  auto scene = world.MakeScene([&](Scene& s) {
    ui = &s.CreateObject("GameUI");
    s.CreateObject("Text_Countdown", ui).SetActive(false);
    s.CreateObject("Egg").SetTag("Obstacle");
    s.CreateObject("Egg").SetTag("Obstacle");
    s.CreateObject("Egg").SetTag("Obstacle");
  });
  EXPECT_EQ(scene->Find("Text_Countdown"), nullptr);
  EXPECT_NE(ui->FindChild("Text_Countdown"), nullptr);
  std::vector<GameObject*> eggs;
  scene->FindObjectsWithTag("Obstacle", eggs);
  EXPECT_EQ(eggs.size(), 3u);
  eggs[1]->SetActive(false);
  // Emptied by hand, so the count is right whether or not the search clears the list itself.
  eggs.clear();
  scene->FindObjectsWithTag("Obstacle", eggs);
  EXPECT_EQ(eggs.size(), 2u);
}

// Counts how many scenes built it; survives reloads when kept.
class Keeper final : public SingletonComponent<Keeper> {
 public:
  int creations = 0;

 private:
  void OnCreate() override {
    ClaimInstance();
    ++creations;
  }
  // Runs for a duplicate as well, so releasing must leave Instance alone unless this component
  // holds it; the reload test relies on that.
  void OnDestroyed() override { ReleaseInstance(); }
};

TEST(SceneTest, ReloadRebuildsTheFirstSceneAndKeepsKeptObjects) {
  TestWorld world;
  int builds = 0;
  auto scene = world.MakeScene([&](Scene& s) {
    ++builds;
    GameObject& audio = s.CreateObject("Audio");
    audio.AddComponent<Keeper>();
    s.KeepAcrossLoads(audio);
    s.CreateObject("Field");
  });
  Keeper* kept = Keeper::Instance;
  GameObject* field = scene->Find("Field");
  ASSERT_NE(kept, nullptr);
  scene->ReloadFirstScene();
  EXPECT_EQ(scene->Find("Field"), field);  // nothing happens before the frame ends
  // The reload happens as this frame ends and runs the build function again, which makes a second
  // Audio beside the kept one.
  world.Run(*scene, 1);
  EXPECT_EQ(builds, 2);
  // The reloaded scene's second copy removed itself at the end of the next
  // frame; the kept instance is still the one.
  world.Run(*scene, 1);
  EXPECT_EQ(Keeper::Instance, kept);
  std::vector<GameObject*> all;
  int audios = 0;
  // Counts the roots by name, because Find gives back one object and couldn't reveal a duplicate.
  for (std::size_t i = 0; i < scene->rootCount(); ++i)
    if (scene->root(i).name() == "Audio")
      ++audios;
  EXPECT_EQ(audios, 1);
  EXPECT_NE(scene->Find("Field"), nullptr);
  // Quitting destroys kept objects too. Instance is shared by the whole program, so it must not be
  // left pointing into a scene that is gone.
  scene->Quit();
  EXPECT_EQ(Keeper::Instance, nullptr);
}

// Quits the app from its per-frame hook, as a quit control does.
class Quitter final : public ComponentBase<Quitter> {
 public:
  int framesAfterQuit = 0;
  bool asked = false;

 private:
  void OnFrame() override {
    if (asked)
      ++framesAfterQuit;
    asked = true;
    scene().Quit();
  }
};

// Counts its per-frame and late-frame calls into the test's counters, which
// outlive the component.
class FrameCounter final : public ComponentBase<FrameCounter> {
 public:
  // Both pointers must be set before the first frame, as the hooks use them without a check.
  int* frames = nullptr;
  int* lateFrames = nullptr;

 private:
  void OnFrame() override { ++*frames; }
  void OnLateFrame() override { ++*lateFrames; }
};

TEST(SceneTest, QuitFromInsideAFrameWaitsForTheFrameToEnd) {
  TestWorld world;
  int destroyed = 0;
  int frames = 0;
  int lateFrames = 0;
  auto scene = world.MakeScene([&](Scene& s) {
    // Created first so that its frame hook runs before those of After; the counts of 1 then show
    // that the rest of the frame still went ahead.
    s.CreateObject("Quit").AddComponent<Quitter>();
    GameObject& after = s.CreateObject("After");
    after.AddComponent<Linked>().destroyedCounter = &destroyed;
    auto& counter = after.AddComponent<FrameCounter>();
    counter.frames = &frames;
    counter.lateFrames = &lateFrames;
  });
  world.Run(*scene, 1);
  EXPECT_TRUE(scene->hasQuit());
  EXPECT_EQ(destroyed, 1);
  // A component after the quitter still gets this frame's calls.
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(lateFrames, 1);
  world.Run(*scene, 3);  // frames after quitting do nothing
  EXPECT_EQ(scene->rootCount(), 0u);
  EXPECT_EQ(frames, 1);
}

TEST(SceneTest, TimeScaleMultipliesTheStepNotTheRealClock) {
  TestWorld world;
  auto scene = world.MakeScene([](Scene&) {});
  scene->SetTimeScale(0.5f);
  // Sixty frames make one real second, which at half scale is 0.5 s of game time. The frame count
  // is not scaled.
  world.Run(*scene, 60);
  EXPECT_NEAR(scene->time().time, 0.5, 1e-4);
  EXPECT_NEAR(scene->time().realtimeSinceStartup, 1.0, 1e-4);
  EXPECT_FLOAT_EQ(scene->time().deltaTime, 0.5f / 60);
  EXPECT_EQ(scene->time().frameCount, 60);
}

TEST(TransformTest, ChildPositionsFollowParentScaleRotationAndTranslation) {
  TestWorld world;
  GameObject* parent = nullptr;
  GameObject* child = nullptr;
  auto scene = world.MakeScene([&](Scene& s) {
    parent = &s.CreateObject("Catcher");
    child = &s.CreateObject("Effect", parent);
  });
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalScale({2, 2, 1});
  parent->transform().SetLocalRotation(90);
  child->transform().SetLocalPosition({1, 0, 0});
  const Vector3 p = child->transform().position();
  // Scale, then rotation, then translation: (1, 0) doubles to (2, 0), a quarter turn makes it (0,
  // 2), and the parent's offset gives (10, 2).
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  // Setting a world position goes the other way: (0, 0) less the offset is (-10, 0), turned back
  // it is (0, 10), and halved it leaves a local position of (0, 5).
  child->transform().SetPosition({0, 0, 0});
  const Vector3 back = child->transform().position();
  EXPECT_NEAR(back.x, 0, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);
}

}  // namespace
}  // namespace eggfall
