/*
 * Feeds argument lists to ParseRunOptions and checks both outcomes: a result that tests false with
 * the fields filled in, or an error text.
 */
#include "scene/RunOptions.h"

#include <gtest/gtest.h>

namespace eggfall {
namespace {

TEST(RunOptionsTest, ReadsTheFlags) {
  RunOptions o;
  ASSERT_FALSE(ParseRunOptions({"--headless", "--frames", "600", "--settings", "a.conf"}, o));
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 600);
  EXPECT_EQ(o.settingsFile, "a.conf");
  // Flags that were not given must leave their fields testing false, so a caller can tell an
  // absent seed from a given one.
  EXPECT_FALSE(o.seed);
  EXPECT_FALSE(o.fixedStep);
  RunOptions seeded;
  // 4294967295 is 2^32 - 1, the largest seed taken; the table below has 4294967296 refused.
  ASSERT_FALSE(ParseRunOptions({"--seed", "4294967295", "--fixed-step"}, seeded));
  EXPECT_EQ(seeded.seed, 4294967295u);
  EXPECT_TRUE(seeded.fixedStep);
  RunOptions opened;
  ASSERT_FALSE(ParseRunOptions({"--notification-id", "2147483647"}, opened));
  EXPECT_EQ(opened.notificationId, 2147483647);
  EXPECT_FALSE(opened.deliverNotifications);
  RunOptions delivery;
  ASSERT_FALSE(ParseRunOptions({"--deliver-notifications"}, delivery));
  EXPECT_TRUE(delivery.deliverNotifications);
  EXPECT_FALSE(delivery.notificationId);
}

TEST(RunOptionsTest, BadFlagsAndValuesGiveOneClearMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each message is a fragment to be found in the error. "-5" and "12x" show that a value starting
  // with a dash is still read as the value, and that digits followed by other characters are
  // refused whole.
  const Case cases[] = {
      {{"--fly"}, "unknown option '--fly'"},
      {{"--frames"}, "--frames needs a number"},
      {{"--frames", "ten"}, "'ten' is not a number of frames"},
      {{"--frames", "-5"}, "'-5' is not a number of frames"},
      {{"--frames", "12x"}, "'12x' is not a number of frames"},
      {{"--settings"}, "--settings needs a file"},
      {{"--seed", "4294967296"}, "is not a number from 0 to 4294967295"},
      {{"--seed", "-1"}, "is not a number from 0 to 4294967295"},
      {{"--notification-id"}, "--notification-id needs a notification id"},
      {{"--notification-id", "2147483648"}, "is not a number from 0 to 2147483647"},
      {{"--notification-id", "-12"}, "is not a number from 0 to 2147483647"},
      {{"--notification-id", "12a"}, "is not a number from 0 to 2147483647"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    auto error = ParseRunOptions(c.args, o);
    // Stops the test when parsing succeeded, since the next line dereferences the error.
    ASSERT_TRUE(error) << c.args[0];
    EXPECT_NE(error->find(c.message), std::string::npos) << *error;
  }
}

}  // namespace
}  // namespace eggfall
