/*
 * Checks which lifecycle hooks components get, and in what order, as a scene loads, runs, switches
 * objects on and off, and quits. Make builds three objects whose Recorder components all write to
 * one journal, so the order across objects shows as well as the order within one. Tests call Take
 * between steps to read the journal and empty it, so that each expectation holds only the hooks
 * since the last Take.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

// Records every hook it receives, tagged with its name, in one shared journal.
class Recorder final : public ComponentBase<Recorder> {
 public:
  // Keeps a pointer to the journal, which must outlive the component. The fixture owns the journal
  // and each test's scene is a local, so the scene goes first and its last hooks can still write.
  Recorder(std::vector<std::string>& j, std::string name) : journal(&j), id(std::move(name)) {}
  std::vector<std::string>* journal;
  std::string id;

 private:
  void Note(const char* what) { journal->push_back(id + ":" + what); }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnFirstFrame() override { Note("first"); }
  void OnFrame() override { Note("frame"); }
  void OnAppPause(bool) override { Note("pause"); }
  void OnAppFocus(bool) override { Note("focus"); }
  void OnAppQuit() override { Note("quit"); }
  void OnDestroyed() override { Note("destroyed"); }
};

struct LifecycleTest : ::testing::Test {
  TestWorld world;
  std::vector<std::string> journal;
  GameObject* a = nullptr;
  GameObject* b = nullptr;  // starts inactive
  GameObject* child = nullptr;

  std::unique_ptr<Scene> Make() {
    return world.MakeScene([&](Scene& s) {
      a = &s.CreateObject("A");
      a->AddComponent<Recorder>(journal, "a");
      b = &s.CreateObject("B");
      // Switched off before its Recorder is added, so b is created at load but not enabled. Child
      // is made after B although it belongs to A, which lets the tests tell creation order from
      // tree order.
      b->SetActive(false);
      b->AddComponent<Recorder>(journal, "b");
      child = &s.CreateObject("Child", a);
      child->AddComponent<Recorder>(journal, "c");
    });
  }

  std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

TEST_F(LifecycleTest, EveryComponentIsCreatedAtLoadBeforeAnyFirstFrame) {
  auto scene = Make();
  // Inactive objects are created too, but not enabled.
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"a:create", "a:enable", "b:create", "c:create", "c:enable"}));
  world.Run(*scene, 1);
  // Both first-frame hooks run before either frame hook, so a component can count on the others
  // having started.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:first", "c:first", "a:frame", "c:frame"}));
  world.Run(*scene, 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:frame", "c:frame"}));
}

TEST_F(LifecycleTest, FirstFrameOnlyOnceAndOnlyWhileActive) {
  auto scene = Make();
  world.Run(*scene, 3);
  Take();
  b->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"b:enable"}));
  world.Run(*scene, 1);
  // b starts ahead of a's frame hook, yet its own frame hook takes its old place between a and c.
  EXPECT_EQ(Take(), (std::vector<std::string>{"b:first", "a:frame", "b:frame", "c:frame"}));
  b->SetActive(false);
  b->SetActive(true);
  world.Run(*scene, 1);
  // Switching off and on repeats the enable hook but not the first-frame hook.
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"b:disable", "b:enable", "a:frame", "b:frame", "c:frame"}));
}

TEST_F(LifecycleTest, HierarchyChangesEnableAndDisableChildren) {
  auto scene = Make();
  Take();
  a->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  // Only the parent was switched off; the child's own switch is untouched, which is what lets it
  // come back with the parent.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:disable", "c:disable"}));
  // A child switched off while its parent is off stays off when the parent
  // comes back, and gets no hooks on the way.
  child->SetActive(false);
  EXPECT_TRUE(Take().empty());
  a->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:enable"}));
  child->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:enable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFramesButKeepsItsObjectActive) {
  auto scene = Make();
  world.Run(*scene, 1);
  Take();
  a->GetComponent<Recorder>()->SetEnabled(false);
  world.Run(*scene, 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:disable", "c:frame"}));
}

TEST_F(LifecycleTest, AppEventsReachLiveComponentsAndQuitUnloadsEverything) {
  auto scene = Make();
  world.Run(*scene, 1);
  Take();
  scene->AppPause(true);
  scene->AppFocus(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:pause", "c:pause", "a:focus", "c:focus"}));
  scene->Quit();
  // b was not enabled, so it gets neither quit nor disable, but it is still destroyed. Destruction
  // follows the tree: a, its child c, then b.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:quit", "c:quit", "a:disable", "c:disable",
                                              "a:destroyed", "c:destroyed", "b:destroyed"}));
  EXPECT_TRUE(scene->hasQuit());
}

TEST_F(LifecycleTest, ComponentAddedAfterLoadIsCreatedAtOnce) {
  auto scene = Make();
  world.Run(*scene, 1);
  Take();
  a->AddComponent<Recorder>(journal, "late");
  EXPECT_EQ(Take(), (std::vector<std::string>{"late:create", "late:enable"}));
  world.Run(*scene, 1);
  // The late component's frame hook runs after c's, although it sits on the first object: the
  // order is that of adding.
  EXPECT_EQ(Take(), (std::vector<std::string>{"late:first", "a:frame", "c:frame", "late:frame"}));
}

}  // namespace
}  // namespace eggfall
