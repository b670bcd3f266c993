#include "platform/core/BetterWaitForSeconds.h"

#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

class Waiter final : public ComponentBase<Waiter> {
 public:
  int done = 0;
  Routine WaitGame(float s) {
    co_await BetterWaitForSeconds::Wait(s);
    ++done;
  }
  Routine WaitReal(float s) {
    co_await BetterWaitForSeconds::WaitRealtime(s);
    ++done;
  }
  Routine Ticker(float s) {
    for (;;)
      co_await BetterWaitForSeconds::Wait(s);
  }
};

struct BetterWaitTest : ::testing::Test {
  TestWorld world;
  Waiter* waiter = nullptr;
  std::unique_ptr<Scene> scene =
      world.MakeScene([&](Scene& s) { waiter = &s.CreateObject("W").AddComponent<Waiter>(); });

  // The pools are shared by the whole program; let earlier waits finish.
  void SetUp() override { world.Run(*scene, 1); }
};

TEST_F(BetterWaitTest, PoolsGrowToThePeakOfSimultaneousWaits) {
  const int readyBefore = BetterWaitForSeconds::waitForSecondsPoolCount();
  const int madeBefore = BetterWaitForSeconds::waitForSecondsCreated();
  // Scenes of earlier tests that ended mid-wait dropped their objects, so
  // the stack holds whatever is left of its first 4 and later growth.
  const int peak = readyBefore + 3;
  for (int i = 0; i < peak; ++i)
    waiter->StartRoutine(waiter->WaitGame(0.1f));
  EXPECT_EQ(BetterWaitForSeconds::waitForSecondsPoolCount(), 0);
  EXPECT_EQ(BetterWaitForSeconds::waitForSecondsCreated(), madeBefore + 3);
  world.Run(*scene, 10);
  EXPECT_EQ(waiter->done, peak);
  // Every object, old and new, is back on the stack.
  EXPECT_EQ(BetterWaitForSeconds::waitForSecondsPoolCount(), peak);
  // The same load again makes nothing new.
  for (int i = 0; i < peak; ++i)
    waiter->StartRoutine(waiter->WaitGame(0.1f));
  world.Run(*scene, 10);
  EXPECT_EQ(BetterWaitForSeconds::waitForSecondsCreated(), madeBefore + 3);
}

TEST_F(BetterWaitTest, GameWaitsHoldAtTimeScaleZeroAndRealtimeWaitsDoNot) {
  scene->SetTimeScale(0);
  waiter->StartRoutine(waiter->WaitGame(0.2f));
  waiter->StartRoutine(waiter->WaitReal(0.2f));
  world.Run(*scene, 30);
  EXPECT_EQ(waiter->done, 1);
  scene->SetTimeScale(1);
  world.Run(*scene, 30);
  EXPECT_EQ(waiter->done, 2);
}

TEST_F(BetterWaitTest, AStoppedRoutineDropsItsWaitObject) {
  const int ready = BetterWaitForSeconds::waitForSecondsPoolCount();
  waiter->StartRoutine(waiter->WaitGame(5));
  waiter->StopAllRoutines();
  world.Run(*scene, 400);
  EXPECT_EQ(BetterWaitForSeconds::waitForSecondsPoolCount(), ready - 1);
}

TEST_F(BetterWaitTest, ASteadyTickerReusesOneObject) {
  waiter->StartRoutine(waiter->Ticker(0.05f));
  world.Run(*scene, 5);
  const int made = BetterWaitForSeconds::waitForSecondsCreated();
  world.Run(*scene, 600);
  EXPECT_EQ(BetterWaitForSeconds::waitForSecondsCreated(), made);
}

}  // namespace
}  // namespace eggfall
