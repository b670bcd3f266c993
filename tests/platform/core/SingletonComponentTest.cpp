#include "platform/core/SingletonComponent.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

// Counts the frames it lived, so a second copy is seen to be gone before
// its first one.
class Manager final : public SingletonComponent<Manager> {
 public:
  int frames = 0;

 private:
  void OnCreate() override { ClaimInstance(); }
  void OnFrame() override { ++frames; }
  void OnDestroyed() override { ReleaseInstance(); }
};

TEST(SingletonComponentTest, ASecondManagerDestroysItsOwnObjectAndTheFirstStays) {
  TestWorld world;
  Manager* first = nullptr;
  Manager* second = nullptr;
  auto scene = world.MakeScene([&](Scene& s) {
    first = &s.CreateObject("First").AddComponent<Manager>();
    second = &s.CreateObject("Second").AddComponent<Manager>();
  });
  EXPECT_EQ(Manager::Instance, first);
  world.Run(*scene, 2);
  EXPECT_EQ(scene->Find("Second"), nullptr);
  ASSERT_NE(scene->Find("First"), nullptr);
  EXPECT_EQ(first->frames, 2);
  EXPECT_EQ(Manager::Instance, first) << "the second's going leaves the first in place";

  // Each thread's scene has its own: another thread sees none of this one.
  Manager* elsewhere = first;
  std::thread([&] { elsewhere = Manager::Instance; }).join();
  EXPECT_EQ(elsewhere, nullptr);

  // Once the first is gone a new one is the manager.
  scene->Destroy(*scene->Find("First"));
  world.Run(*scene, 1);
  EXPECT_EQ(Manager::Instance, nullptr);
  Manager& next = scene->CreateObject("Next").AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance, &next);
  scene.reset();
  EXPECT_EQ(Manager::Instance, nullptr);
}

}  // namespace
}  // namespace eggfall
