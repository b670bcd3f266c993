/*
 * Runs child programs for the tests, captures what they print, and repeats a test inside a session
 * bus of its own. RunOnPrivateBus builds on RunProgram: it launches dbus-run-session, which starts
 * this same test binary filtered to the current test with EGGFALL_PRIVATE_BUS set to 1. In that
 * child OnPrivateBus sees the flag, so the test runs its body instead of spawning again. The
 * parent then judges the child by its exit status and its output.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace eggfall::test {

std::string GameBinary() {
  return std::string(EGGFALL_BINARY_DIR) + "/bin/eggfall";
}

int RunProgram(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& environment, double timeoutSeconds,
               std::string* output) {
  std::vector<std::string> env;
  // Inherited entries that the caller overrides are dropped here, so no name appears twice. With
  // {"HOME", ""} the inherited HOME goes and the next loop adds nothing, which unsets it.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!environment.count(entry.substr(0, entry.find('='))))
      env.push_back(entry);
  }
  for (const auto& [key, value] : environment)
    if (!value.empty())
      env.push_back(key + "=" + value);
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers lead into the strings of `env`, so it must not change from here until the
  // spawn.
  for (auto& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  char pattern[] = "/tmp/eggfall-child-output-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams share one file offset, so neither overwrites the other. A file, unlike a pipe,
  // cannot fill up and block the child while the parent only polls for its end.
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  int status = -1;
  if (spawned == 0) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000));
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        // The killed child still has to be reaped, or it stays a zombie. Setting raw to -1
        // afterwards keeps the result at -1 even if the child exited just before the kill.
        waitpid(pid, &raw, 0);
        raw = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (raw != -1 && WIFEXITED(raw))
      status = WEXITSTATUS(raw);
  }
  if (output) {
    std::ifstream in(pattern);
    std::stringstream text;
    text << in.rdbuf();
    *output = text.str();
  }
  std::remove(pattern);
  return status;
}

bool OnPrivateBus() {
  const char* flag = std::getenv("EGGFALL_PRIVATE_BUS");
  return flag && std::string(flag) == "1";
}

namespace {

// A session bus with no service directories: nothing on it is started on
// demand, so a notification daemon installed on the machine cannot answer in
// place of the test's own service, or in place of none.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

void RunOnPrivateBus() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // Resolved here because the link, followed inside dbus-run-session, would name that program
  // instead.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char config[] = "/tmp/eggfall-bus-XXXXXX";
  const int fd = mkstemp(config);
  ASSERT_GE(fd, 0) << "cannot write the bus's configuration";
  close(fd);
  std::ofstream(config) << kBusConfig;
  std::string output;
  const int status =
      RunProgram({"dbus-run-session", std::string("--config-file=") + config, "--", self, filter},
                 {{"EGGFALL_PRIVATE_BUS", "1"}}, 240, &output);
  std::remove(config);
  EXPECT_EQ(status, 0) << output;
  // A skipped test also exits with 0, so the output must show that one test really passed.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace eggfall::test
