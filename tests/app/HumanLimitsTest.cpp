/*
 * Checks that the replay's human-limit measures tell honest play from forged play. Each case plays
 * one run per seed in a given style and pace, replays the recorded bytes, and looks at the
 * breaches the replay lists. Honest cases must list none; a forgery must list the breach named for
 * it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene/PlayMeasures.h"
#include "scene/Replay.h"
#include "support/PlayStyles.h"

namespace eggfall {
namespace {

using test::HumanPace;
using test::PlayStyle;

// Plays and replays one run. Problems are recorded as non-fatal failures, so the remaining seeds
// and cases still run.
ReplayResult Replayed(PlayStyle style, std::uint32_t seed, HumanPace pace = {}) {
  auto run = test::PlayOneRun(style, seed, pace);
  if (!run) {
    ADD_FAILURE() << "no run ended";
    // The empty result lists no breaches and would pass as honest; the failure added above is what
    // fails the test.
    return {};
  }
  ReplayResult r = ReplayRun(run->bytes);
  EXPECT_TRUE(r.ok) << r.error;
  return r;
}

std::string Describe(const ReplayResult& r) {
  const PlayFigures& f = r.play;
  char text[256];
  std::snprintf(text, sizeof text,
                "score %d, frames %lld, fast reactions %d/%d, anticipated %d/%d, fast catches "
                "%d at rms %.3f",
                r.score, static_cast<long long>(r.frames), f.fastReactions, f.reactions,
                f.anticipated, f.loneEggs, f.fastCatches, f.fastCatchOffsetRms);
  std::string all = text;
  // Appended to the string, not the buffer, so the breach texts are not cut at its 256 characters.
  for (const auto& why : r.humanLimitBreaches)
    all += "\n  " + why;
  return all;
}

// Every run of the stand-ins for people passes; every forgery is caught,
// each by the measure it cannot meet.
TEST(HumanLimits, HonestRunsPassAndForgeriesAreCaught) {
  // The honest cases make 3 x 4 = 12 runs and the forgeries 4 + 4 + 3 + 3 = 14, so 26 runs are
  // played and replayed.
  const struct {
    const char* name;
    PlayStyle style;
    HumanPace pace;
    std::vector<std::uint32_t> seeds;
    const char* caughtBy;  // null: an honest run
  } cases[] = {
      {"a person", PlayStyle::HumanLike, {0.25, 0.35f, 0.16}, {3, 8, 21, 40}, nullptr},
      {"a quick, precise person", PlayStyle::HumanLike, {0.2, 0.2f, 0.15}, {3, 8, 21, 40}, nullptr},
      {"a slow, rough person", PlayStyle::HumanLike, {0.3, 0.5f, 0.18}, {3, 8, 21, 40}, nullptr},
      {"perfect seed-aware play", PlayStyle::SeedAware, {}, {3, 8, 21, 40}, "catcher's middle"},
      {"the bot with noise and an extra press",
       PlayStyle::NoisyBot,
       {},
       {3, 8, 21, 40},
       "catcher's middle"},
      {"seed-aware play that waits on the next egg's line",
       PlayStyle::Foreknown,
       {},
       {8, 21, 40},
       "before they came into view"},
      // Sees only the screen, aims roughly, but reacts at once.
      {"a screen reader without reaction time",
       PlayStyle::HumanLike,
       {0.0, 0.35f, 0},
       {8, 21, 40},
       "less than 150 ms"},
  };
  for (const auto& c : cases) {
    for (std::uint32_t seed : c.seeds) {
      const ReplayResult r = Replayed(c.style, seed, c.pace);
      const std::string figures = Describe(r);
      // Printed for passing runs too, which shows how near each one came to the limits.
      std::printf("%s, seed %u: %s\n", c.name, seed, figures.c_str());
      if (!c.caughtBy) {
        EXPECT_TRUE(r.humanLimitBreaches.empty()) << c.name << ", seed " << seed << ": " << figures;
        continue;
      }
      // One breach containing the expected words is enough; others may stand beside it. A forgery
      // caught only by some other measure still fails.
      bool caught = false;
      for (const std::string& why : r.humanLimitBreaches)
        caught = caught || why.find(c.caughtBy) != std::string::npos;
      EXPECT_TRUE(caught) << c.name << ", seed " << seed << ": " << figures;
    }
  }
}

}  // namespace
}  // namespace eggfall
