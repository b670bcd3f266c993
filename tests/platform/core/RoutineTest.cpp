/*
 * Checks when a component's routines run, wait and end. Stepper's coroutines push a number at each
 * step they reach, and the tests start them, move the scene on by whole frames of 1/60 s and
 * compare the numbers. Where a routine should be over, the scene's count of live routines shows
 * that it is really gone and not merely silent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

// A component whose routines record the steps they reach.
class Stepper final : public ComponentBase<Stepper> {
 public:
  std::vector<int> steps;

  Routine GameTimeWait(double seconds) {
    steps.push_back(1);
    co_await GameSeconds{seconds};
    steps.push_back(2);
  }
  Routine RealTimeWait(double seconds) {
    steps.push_back(1);
    co_await RealSeconds{seconds};
    steps.push_back(2);
  }
  // Pushes 0 when started and one more number on each resume, so the last entry tells how many
  // frames have resumed it.
  Routine Endless() {
    for (int i = 0;; ++i) {
      steps.push_back(i);
      co_await NextFrame{};
    }
  }
  Routine DeactivatesItself() {
    steps.push_back(1);
    co_await NextFrame{};
    gameObject().SetActive(false);
    steps.push_back(2);  // the step in progress finishes
    co_await NextFrame{};
    steps.push_back(3);  // never reached
  }
  Routine Throws() {
    // Waits first, so that the exception comes out of a resume within a frame and not out of
    // StartRoutine.
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }
};

struct RoutineTest : ::testing::Test {
  TestWorld world;
  // Must stay above scene: the scene's initialiser sets this pointer, and a later nullptr
  // initialiser would wipe it out again.
  Stepper* stepper = nullptr;
  std::unique_ptr<Scene> scene = world.MakeScene(
      [&](Scene& s) { stepper = &s.CreateObject("Stepper").AddComponent<Stepper>(); });
};

TEST_F(RoutineTest, FirstStepRunsAtOnce) {
  stepper->StartRoutine(stepper->GameTimeWait(1));
  EXPECT_EQ(stepper->steps, (std::vector<int>{1}));
}

TEST_F(RoutineTest, GameTimeWaitStandsStillAtTimeScaleZero) {
  stepper->StartRoutine(stepper->GameTimeWait(0.5));
  scene->SetTimeScale(0);
  world.Run(*scene, 120);  // two seconds of real time
  EXPECT_EQ(stepper->steps, (std::vector<int>{1}));
  scene->SetTimeScale(1);
  // Half a second is 30 frames. After 29 the wait must still hold, and two more pass the limit
  // with a frame to spare for rounding.
  world.Run(*scene, 29);
  EXPECT_EQ(stepper->steps, (std::vector<int>{1}));
  world.Run(*scene, 2);
  EXPECT_EQ(stepper->steps, (std::vector<int>{1, 2}));
}

TEST_F(RoutineTest, RealTimeWaitIgnoresTimeScale) {
  scene->SetTimeScale(0);
  stepper->StartRoutine(stepper->RealTimeWait(0.5));
  world.Run(*scene, 31);
  EXPECT_EQ(stepper->steps, (std::vector<int>{1, 2}));
}

TEST_F(RoutineTest, ResumesOncePerFrameAfterTheFrameCalls) {
  stepper->StartRoutine(stepper->Endless());
  world.Run(*scene, 3);
  EXPECT_EQ(stepper->steps, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(RoutineTest, EndsWhenItsObjectIsDeactivatedOrDestroyed) {
  stepper->StartRoutine(stepper->Endless());
  stepper->gameObject().SetActive(false);
  // Switching the object off ends its routines at once, with no frame run. After Destroy below, a
  // frame has to pass first.
  EXPECT_EQ(scene->routines().Count(), 0);
  stepper->gameObject().SetActive(true);
  world.Run(*scene, 2);
  EXPECT_EQ(stepper->steps, (std::vector<int>{0}));  // not resumed on re-activation

  stepper->StartRoutine(stepper->Endless());
  scene->Destroy(stepper->gameObject());
  world.Run(*scene, 1);
  EXPECT_EQ(scene->routines().Count(), 0);
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnObjectFinishesItsStepAndEnds) {
  stepper->StartRoutine(stepper->DeactivatesItself());
  // The first frame runs the step that switches the object off; the other two would reach the 3 if
  // the routine were still alive.
  world.Run(*scene, 3);
  EXPECT_EQ(stepper->steps, (std::vector<int>{1, 2}));
  EXPECT_EQ(scene->routines().Count(), 0);
}

TEST_F(RoutineTest, ComponentStopsItsOwnRoutines) {
  RoutineId id = stepper->StartRoutine(stepper->Endless());
  stepper->StartRoutine(stepper->GameTimeWait(10));
  EXPECT_EQ(scene->routines().CountOf(*stepper), 2);
  stepper->StopRoutine(id);
  EXPECT_EQ(scene->routines().CountOf(*stepper), 1);
  stepper->StopAllRoutines();
  world.Run(*scene, 1);
  EXPECT_EQ(scene->routines().Count(), 0);
}

TEST_F(RoutineTest, NotStartedOnAnInactiveObject) {
  stepper->gameObject().SetActive(false);
  // Calling Endless() only makes the routine. Its body begins inside StartRoutine, so a refused
  // start leaves no steps and gives back an id that tests false.
  EXPECT_FALSE(stepper->StartRoutine(stepper->Endless()));
  EXPECT_TRUE(stepper->steps.empty());
  EXPECT_TRUE(world.log.Contains(LogLevel::Warning, "'Stepper' is inactive"));
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndEndsAlone) {
  stepper->StartRoutine(stepper->Throws());
  stepper->StartRoutine(stepper->Endless());
  world.Run(*scene, 2);
  EXPECT_TRUE(world.log.Contains(LogLevel::Error, "boom"));
  // The throwing routine is gone after the first frame, and the one left is Endless.
  EXPECT_EQ(scene->routines().Count(), 1);
}

}  // namespace
}  // namespace eggfall
