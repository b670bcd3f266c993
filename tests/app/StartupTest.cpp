// The game as a player starts it from a terminal: what it says and the exit
// status when it cannot start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/TestWorld.h"

namespace eggfall {
namespace {

// The status stays -1 when the command could not be started at all, which matches no expected exit
// status.
struct Outcome {
  int status = -1;
  std::string output;
};

// Runs the command through the shell with stderr joined to stdout, so a message is found whichever
// stream it went to.
Outcome RunCommand(const std::string& command) {
  Outcome out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return out;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe))
    out.output += buffer.data();
  const int raw = pclose(pipe);
  // A death by signal becomes 128 plus its number, as shells report it: SIGSEGV (11) gives 139,
  // which cannot pass for exit status 2.
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return out;
}

TEST(StartupTest, CannotStartCasesSayWhyAndExitTwo) {
  test::TempDir data;
  // The leading assignment works both as a shell prefix and as an argument to env, so the cases
  // can put either before it.
  const std::string game =
      "XDG_DATA_HOME='" + data.str() + "' '" EGGFALL_BINARY_DIR "/bin/eggfall'";
  struct Case {
    const char* name;
    std::string command;
    const char* says;
  };
  const Case cases[] = {
      {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY " + game + " --frames 1",
       "no display; use --headless"},
      {"a display that is not there", "DISPLAY=:9999 " + game + " --frames 1",
       "no display; use --headless"},
      {"settings given a folder", game + " --headless --frames 1 --settings '" + data.str() + "'",
       "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out = RunCommand(c.command);
    EXPECT_EQ(out.status, 2) << out.output;
    EXPECT_NE(out.output.find(c.says), std::string::npos) << out.output;
  }
}

}  // namespace
}  // namespace eggfall
