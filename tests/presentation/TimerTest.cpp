// The countdown label: what it shows, when it hides, and the time scale it
// holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/Timer.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// The timer reads its settings when its object becomes active, so the tests go through Make, which
// fills the fields first and shows the object last.
struct TimerTest : ::testing::Test {
  test::TestWorld world;
  std::unique_ptr<Scene> scene;
  Timer* timer = nullptr;
  UiText* label = nullptr;

  void Make(float seconds, Timer::TimeFormats format, bool scaled, bool freeze) {
    scene = world.MakeScene([&](Scene& s) {
      GameObject& o = s.CreateObject("Countdown");
      label = &o.AddComponent<UiText>();
      // No format produces a dash, so it stands for a label that has not been written yet.
      label->text = "-";
      timer = &o.AddComponent<Timer>();
      timer->timeText = label;
      timer->timer = seconds;
      timer->timeFormat = format;
      timer->scaled = scaled;
      timer->freezeTime = freeze;
      // Kept inactive while the scene is built, so that the countdown starts only at the
      // SetActive(true) below, with all fields in place.
      o.SetActive(false);
    });
    timer->gameObject().SetActive(true);
  }
  // Texts shown frame by frame until the label hides (or `limit` frames).
  std::vector<std::string> Shown(int limit, float dt = 1.0f / 60) {
    std::vector<std::string> texts;
    // The timer hides its own object when it is done, and that ends the loop. The limit only stops
    // a timer that never finishes.
    for (int i = 0; i < limit && timer->gameObject().activeSelf(); ++i) {
      world.Run(*scene, 1, dt);
      // Repeats of the same text are folded into one entry, so the result lists the changes of the
      // label and not its frames.
      if (texts.empty() || texts.back() != label->text)
        texts.push_back(label->text);
    }
    return texts;
  }
};

TEST_F(TimerTest, ThreeSecondsInRealTimeShowThreeTwoOneThenHide) {
  Make(3, Timer::TimeFormats::SECONDS, false, false);
  EXPECT_TRUE(timer->timerIsRunning);
  // The label shows the remaining time plus one second, cut to whole seconds. With half-second
  // frames, 2.5 and 2.0 left both read "3", 1.5 and 1.0 read "2", and 0.5 and 0 read "1".
  const auto texts = Shown(1000, 0.5f);
  EXPECT_EQ(texts, (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_FALSE(timer->gameObject().activeSelf());
  EXPECT_FALSE(timer->timerIsRunning);
  EXPECT_EQ(timer->timeRemaining(), 0);
  EXPECT_EQ(world.log.Count("<timer script> Time has run out!"), 1);
}

TEST_F(TimerTest, KeepsTheLastTextInTheFrameThatPassesZeroAndHidesInTheNext) {
  Make(1, Timer::TimeFormats::SECONDS, false, false);
  // 0.4 s is left after this frame, and 0.4 + 1 = 1.4 is shown as "1".
  world.Run(*scene, 1, 0.6f);
  EXPECT_EQ(label->text, "1");
  world.Run(*scene, 1, 0.6f);  // passes 0: shown time 0.8 has 0 whole seconds
  EXPECT_EQ(label->text, "1");
  EXPECT_TRUE(timer->gameObject().activeSelf());
  world.Run(*scene, 1, 0.6f);
  EXPECT_FALSE(timer->gameObject().activeSelf());
}

TEST_F(TimerTest, NinetySecondsSkipTheWholeMinute) {
  Make(90, Timer::TimeFormats::MINUTES_AND_SECONDS, true, false);
  const auto texts = Shown(100000, 0.25f);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.front(), "01:30");
  auto at = std::find(texts.begin(), texts.end(), "01:01");
  ASSERT_NE(at, texts.end());
  // With between 59 and 60 seconds left the shown time is 1 minute and 0 seconds. A zero seconds
  // part is not written, so the label stays on "01:01" until "00:59".
  EXPECT_EQ(*(at + 1), "00:59") << "01:00 is never shown";
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "01:00"), 0);
  EXPECT_EQ(texts.back(), "00:01");
}

TEST_F(TimerTest, FormatsTable) {
  struct Case {
    float remaining;
    Timer::TimeFormats format;
    const char* text;  // null: the label keeps its text
  };
  // One second is added before the time is split: 74.2 becomes 75.2, which is 1 minute and 15
  // seconds. 59.5 becomes 60.5 and -0.5 becomes 0.5, and both have zero whole seconds, so nothing
  // is written. A format outside the enumeration writes nothing either.
  const Case cases[] = {
      {2.5f, Timer::TimeFormats::MINUTES_AND_SECONDS, "00:03"},
      {74.2f, Timer::TimeFormats::MINUTES_AND_SECONDS, "01:15"},
      {59.5f, Timer::TimeFormats::MINUTES_AND_SECONDS, nullptr},
      {74.2f, Timer::TimeFormats::MINUTES, "1"},
      {74.2f, Timer::TimeFormats::SECONDS, "15"},
      {-0.5f, Timer::TimeFormats::SECONDS, nullptr},
      {3, static_cast<Timer::TimeFormats>(7), nullptr},
  };
  for (const Case& c : cases) {
    // A preset text shows that a refused call leaves the output alone instead of clearing it.
    std::string out = "kept";
    const bool wrote = Timer::FormatTime(c.remaining, c.format, out);
    EXPECT_EQ(wrote, c.text != nullptr) << c.remaining;
    EXPECT_EQ(out, c.text ? c.text : "kept") << c.remaining;
  }
}

TEST_F(TimerTest, FreezingTimerHoldsTheTimeScaleAtZeroThenGivesItBack) {
  Make(3, Timer::TimeFormats::SECONDS, false, true);
  // The timer counts in real time, so it goes on while it holds the game at zero. The loop ends
  // shortly before the three seconds are over, and Shown runs the rest.
  for (int i = 0; i < 170; ++i) {
    world.Run(*scene, 1);
    ASSERT_EQ(scene->timeScale(), 0) << "frame " << i;
  }
  Shown(100);
  EXPECT_FALSE(timer->gameObject().activeSelf());
  EXPECT_EQ(scene->timeScale(), 1);
}

// The timer counts in game time and has itself stopped that time, so nothing is ever subtracted
// and it stays on screen.
TEST_F(TimerTest, AScaledFreezingTimerNeverRunsOut) {
  Make(3, Timer::TimeFormats::SECONDS, true, true);
  world.Run(*scene, 600);
  EXPECT_TRUE(timer->gameObject().activeSelf());
  EXPECT_EQ(scene->timeScale(), 0);
}

TEST_F(TimerTest, HiddenByOthersItStopsWhereItIsAndRestartsWhenShown) {
  Make(3, Timer::TimeFormats::SECONDS, false, true);
  world.Run(*scene, 30);
  timer->gameObject().SetActive(false);
  // Only running out gives the time scale back. Whoever hides a freezing timer early has to
  // restore it, as the next line does.
  EXPECT_EQ(scene->timeScale(), 0) << "hiding does not touch the time scale";
  scene->SetTimeScale(1);
  timer->gameObject().SetActive(true);
  // Showing the object again starts from the full three seconds, not from what was left when it
  // was hidden.
  EXPECT_EQ(timer->timeRemaining(), 3);
}

}  // namespace
}  // namespace eggfall
