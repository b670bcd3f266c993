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
}

TEST(RunOptionsTest, BadFlagsAndValuesGiveOneClearMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--fly"}, "unknown option '--fly'"},
      {{"--frames"}, "--frames needs a number"},
      {{"--frames", "ten"}, "'ten' is not a number of frames"},
      {{"--frames", "-5"}, "'-5' is not a number of frames"},
      {{"--frames", "12x"}, "'12x' is not a number of frames"},
      {{"--settings"}, "--settings needs a file"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    auto error = ParseRunOptions(c.args, o);
    ASSERT_TRUE(error) << c.args[0];
    EXPECT_NE(error->find(c.message), std::string::npos) << *error;
  }
}

}  // namespace
}  // namespace eggfall
