// The game's own draws must be the desktop library's draws, word for word:
// the runs the desktop recorded before replay only so.
#include "platform/core/RandomDraws.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace eggfall {
namespace {

// The name becomes the end of the test's name, so it must be unique in its list and hold only
// letters, digits and underscores.
struct IntCase {
  const char* name;
  int lo, hi;
};

class UniformIntTest : public ::testing::TestWithParam<IntCase> {};

// Two engines with the same seed run side by side, one for each implementation, so the first draw
// that differs is the one reported.
TEST_P(UniformIntTest, DrawsWhatTheLibraryDistributionDraws) {
  const IntCase c = GetParam();
  for (unsigned seed : {1u, 7u, 20261223u}) {
    std::mt19937 ours(seed), library(seed);
    std::uniform_int_distribution<int> reference(c.lo, c.hi);
    for (int i = 0; i < 20000; ++i)
      ASSERT_EQ(UniformInt(ours, c.lo, c.hi), reference(library)) << "draw " << i;
    // The same number of words taken, rejections included.
    EXPECT_EQ(ours, library);
  }
}

// The wide ranges test the arithmetic: "wide" holds 4,000,000,001 values, so hi - lo doesn't fit
// an int, and "every_int" holds 2^32, where hi - lo + 1 would wrap to 0 in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Ranges, UniformIntTest,
    ::testing::Values(IntCase{"one_value", 4, 4}, IntCase{"two_values", 0, 1},
                      IntCase{"around_zero", -5, 5}, IntCase{"a_lane", 0, 4},
                      // Ranges just over half the words reject almost half of them.
                      IntCase{"rejecting_half", 0, INT_MAX},
                      IntCase{"wide", -2000000000, 2000000000},
                      IntCase{"every_int", INT_MIN, INT_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

struct FloatCase {
  const char* name;
  float lo, hi;
};

class UniformFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(UniformFloatTest, DrawsWhatTheLibraryDistributionDraws) {
  const FloatCase c = GetParam();
  for (unsigned seed : {1u, 7u, 20261223u}) {
    std::mt19937 ours(seed), library(seed);
    std::uniform_real_distribution<float> reference(c.lo, c.hi);
    for (int i = 0; i < 20000; ++i) {
      const float a = UniformFloat(ours, c.lo, c.hi), b = reference(library);
      // Exact equality on purpose: a difference in the last bit is already a different draw.
      ASSERT_EQ(a, b) << "draw " << i;
    }
    // Equal engines mean equal numbers of words taken, so whatever is drawn next agrees too.
    EXPECT_EQ(ours, library);
  }
}

// Between 1 and 1.0001 there are only about 840 floats, so "narrow" shows up any difference in
// rounding.
INSTANTIATE_TEST_SUITE_P(Ranges, UniformFloatTest,
                         ::testing::Values(FloatCase{"unit", 0.0f, 1.0f},
                                           FloatCase{"lane_offsets", -3.5f, 7.25f},
                                           FloatCase{"speeds", 2.0f, 9.0f},
                                           FloatCase{"narrow", 1.0f, 1.0001f},
                                           FloatCase{"large", 100.0f, 1.0e6f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eggfall
