#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/record/RunRecorder.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"
#include "scene/Replay.h"
#include "support/RecordedSession.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::RecordedSession;

void ExpectReplaysTo(const RunRecorder::Finished& run) {
  const ReplayResult r = ReplayRun(run.bytes);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.score, run.record.claimedScore);
  EXPECT_EQ(r.digest, run.digest);
  EXPECT_EQ(r.frames, static_cast<std::int64_t>(run.record.frames.size()));
}

class ReplayTest : public ::testing::Test {
 protected:
  // A few bot runs, headless at 1/60 s, shared by the tests below.
  static void SetUpTestSuite() {
    session_ = new RecordedSession(42);
    session_->Play(3, 60 * 60 * 20);
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  static const std::vector<RunRecorder::Finished>& Runs() { return session_->runs; }
  static RecordedSession* session_;
};
RecordedSession* ReplayTest::session_ = nullptr;

TEST_F(ReplayTest, BotRunsReplayToTheirScoreAndState) {
  ASSERT_EQ(Runs().size(), 3u);
  for (const auto& run : Runs()) {
    ExpectReplaysTo(run);
    EXPECT_GT(run.record.frames.size(), 200u);
    EXPECT_TRUE(ReplayRun(run.bytes).botRun) << "the bot's own run is not seen as the bot's";
  }
  // Runs after the first start from their own seeds, not the first run's
  // leftovers: each replays alone, on a fresh scene.
  EXPECT_NE(Runs()[0].record.seed, Runs()[1].record.seed);
}

TEST_F(ReplayTest, OnePointerSampleChangedEndsInAnotherState) {
  ASSERT_FALSE(Runs().empty());
  const RunRecorder::Finished& run = Runs()[0];
  RunRecord changed = run.record;
  // The last frame the catcher steered in: no later frame can steer it back.
  std::size_t at = changed.frames.size() - 2;
  while (at > 0 && !changed.frames[at].down)
    --at;
  ASSERT_TRUE(changed.frames[at].down);
  changed.frames[at].x += 200 * kPointerStepsPerPixel;
  const ReplayResult r = ReplayRun(EncodeRunRecord(changed));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NE(r.digest, run.digest);
  EXPECT_FALSE(r.botRun);
}

TEST_F(ReplayTest, RefusesTruncatedAndAlteredRecords) {
  ASSERT_FALSE(Runs().empty());
  const std::string& bytes = Runs()[0].bytes;
  std::string altered = bytes;
  altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 4);
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"truncated", bytes.substr(0, bytes.size() - 1), "truncated"},
      {"cut in half", bytes.substr(0, bytes.size() / 2), "truncated"},
      {"altered", altered, "altered"},
      {"not a record", "hello", "not a run record"},
  };
  for (const auto& c : cases) {
    const ReplayResult r = ReplayRun(c.bytes);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST_F(ReplayTest, ReplaysOnSeveralThreadsMatchReplaysAlone) {
  ASSERT_FALSE(Runs().empty());
  std::vector<ReplayResult> alone;
  for (const auto& run : Runs())
    alone.push_back(ReplayRun(run.bytes));
  constexpr int kThreads = 6;
  std::vector<std::vector<ReplayResult>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread starts at another record, so different runs overlap.
      for (std::size_t k = 0; k < Runs().size(); ++k)
        results[t].push_back(ReplayRun(Runs()[(k + t) % Runs().size()].bytes));
    });
  for (auto& th : threads)
    th.join();
  for (int t = 0; t < kThreads; ++t)
    for (std::size_t k = 0; k < Runs().size(); ++k) {
      const ReplayResult& a = alone[(k + t) % Runs().size()];
      const ReplayResult& b = results[t][k];
      ASSERT_TRUE(b.ok) << b.error;
      EXPECT_EQ(a.score, b.score);
      EXPECT_EQ(a.digest, b.digest);
      EXPECT_EQ(a.botRun, b.botRun);
    }
}

TEST_F(ReplayTest, RefusesARunTheGameNeverGives) {
  // The checksum is no secret: a player can write any record. One that asks
  // for more than the game gives replays to nothing.
  ASSERT_FALSE(Runs().empty());
  const RunRecord& played = Runs()[0].record;
  // The run played on past its loss: its frames again, a continue ad at the
  // frame after the loss, and again each 300 frames after that.
  auto playedOn = [&](int continues) {
    RunRecord r = played;
    const auto lost = static_cast<std::uint32_t>(r.frames.size());
    r.frames.insert(r.frames.end(), played.frames.begin(), played.frames.end());
    for (int k = 0; k < continues; ++k)
      r.events.push_back({lost + 300 * k, RunEventKind::Continue, RunEventPhase::BeforeFrame});
    return r;
  };
  auto edited = [&](auto&& edit) {
    RunRecord r = played;
    edit(r);
    return r;
  };
  const struct {
    const char* name;
    RunRecord record;
    const char* message;
  } cases[] = {
      {"more hearts", edited([](RunRecord& r) { r.start.maxHealth = 1000; }), "hearts"},
      {"more tickets", edited([](RunRecord& r) { r.start.continueTickets = 1000; }), "tickets"},
      {"negative tickets", edited([](RunRecord& r) { r.start.continueTickets = -1; }), "tickets"},
      {"wide catcher", edited([](RunRecord& r) { r.start.catcherScaleX = 50; }), "catcher"},
      {"no catcher", edited([](RunRecord& r) { r.start.catcherScaleY = 0; }), "catcher"},
      {"continue without a ticket", edited([&](RunRecord& r) {
         r = playedOn(1);
         r.start.continueTickets = 0;
       }),
       "continue"},
      {"more continues than tickets", playedOn(4), "continue"},
      {"continue in live play", edited([](RunRecord& r) {
         r.events.insert(r.events.begin() + 1,
                         {5, RunEventKind::Continue, RunEventPhase::BeforeFrame});
       }),
       "continue"},
      {"resume with nothing paused", edited([](RunRecord& r) {
         r.events.insert(r.events.begin() + 1,
                         {5, RunEventKind::Resume, RunEventPhase::BeforeFrame});
       }),
       "resume"},
  };
  for (const auto& c : cases) {
    const ReplayResult r = ReplayRun(EncodeRunRecord(c.record));
    EXPECT_FALSE(r.ok) << c.name << ": replayed to " << r.score;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(Replay, EveryRunOfSeededBotSessionsIsSeenAsTheBots) {
  // Whole sessions, every run of them: later runs play on a scene whose
  // objects earlier runs made and reused, while the replay checks them on a
  // fresh one; the bot must decide the same on both.
  const struct {
    std::uint32_t seed;
    std::size_t runs;
  } sessions[] = {{2, 12}, {3, 12}, {9, 12}, {17, 12}};
  int checked = 0;
  for (const auto& c : sessions) {
    RecordedSession session(c.seed);
    session.Play(c.runs, 60 * 60 * 60);
    ASSERT_EQ(session.runs.size(), c.runs) << "seed " << c.seed;
    for (std::size_t k = 0; k < session.runs.size(); ++k) {
      const RunRecorder::Finished& run = session.runs[k];
      const ReplayResult r = ReplayRun(run.bytes);
      ASSERT_TRUE(r.ok) << "seed " << c.seed << ", run " << k << ": " << r.error;
      EXPECT_EQ(r.score, run.record.claimedScore) << "seed " << c.seed << ", run " << k;
      EXPECT_EQ(r.digest, run.digest) << "seed " << c.seed << ", run " << k;
      EXPECT_TRUE(r.botRun) << "seed " << c.seed << ", run " << k << " (score " << r.score
                            << ") is not seen as the bot's";
      ++checked;
    }
  }
  EXPECT_EQ(checked, 48);
}

TEST(Replay, ASceneReloadDuringARunDropsItsRecordAndSaysSo) {
  RecordedSession session(4);
  for (int i = 0; i < 60 * 30 && !session.recorder.recording(); ++i)
    session.Play(1, 1);
  ASSERT_TRUE(session.recorder.recording());
  session.Play(1, 120);
  session.scene->ReloadFirstScene();
  session.Play(1, 1);
  EXPECT_FALSE(session.recorder.recording());
  EXPECT_TRUE(session.runs.empty());
  EXPECT_EQ(session.world.log.Count("This run is not recorded: the game scene was reloaded"), 1);
}

TEST(Replay, AJitteryFrameRateReplaysExactly) {
  // As the window records: every frame as long as it took, 10 to 40 ms.
  RecordedSession session(7);
  std::mt19937 jitter(3);
  session.Play(2, 60 * 60 * 20,
               [&](int) { return std::uniform_real_distribution<float>(0.010f, 0.040f)(jitter); });
  ASSERT_EQ(session.runs.size(), 2u);
  for (const auto& run : session.runs) {
    ExpectReplaysTo(run);
    bool varied = false;
    for (const RunFrame& f : run.record.frames)
      varied |= f.ticks != run.record.frames[0].ticks;
    EXPECT_TRUE(varied);
  }
}

TEST(Replay, APlayersOwnFingerIsNotTheBots) {
  // A finger that sweeps the field on its own, not where the bot would go.
  RecordedSession session(11);
  session.Play(1, 60 * 60 * 10, {}, [&](int frame) {
    const float x = 100.0f + static_cast<float>((frame * 7) % 800);
    session.world.pointer.Press({x, 300.0f});
  });
  ASSERT_EQ(session.runs.size(), 1u);
  ExpectReplaysTo(session.runs[0]);
  EXPECT_FALSE(ReplayRun(session.runs[0].bytes).botRun);
}

TEST(Replay, PausesAndAnInterruptedRunReplay) {
  // The bot pauses, resumes and leaves runs through MENU now and then.
  RecordedSession session(5);
  session.bot.EnableMischief(5);
  session.Play(4, 60 * 60 * 30);
  ASSERT_GE(session.runs.size(), 1u);
  bool paused = false;
  for (const auto& run : session.runs) {
    ExpectReplaysTo(run);
    for (const RunEvent& e : run.record.events)
      paused |= e.kind == RunEventKind::Pause;
  }
  EXPECT_TRUE(paused) << "no run was paused; the test shows nothing";
}

}  // namespace
}  // namespace eggfall
