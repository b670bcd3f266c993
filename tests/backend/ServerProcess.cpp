/*
 * Runs the server binary as a child of the test, either for as long as an object lives or once to
 * completion. Both ways go through Spawn, which sends the child's two output streams to one
 * descriptor: a temporary file for the object, a pipe for the single run. The object reads its
 * file again and again until the ready line gives the port. Its pid_ is above zero only while
 * there is a child still to be waited for, and goes back to -1 once that is done, so no signal is
 * sent to a number the system may have reused.
 */
#include "ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace eggfall::backend::testing {
namespace {

// A key set in the shell that runs the tests is dropped, so the child sees the given key or none.
// Other variables pass through, EGGFALL_DATABASE_URL among them. The 19 is the length of the name
// with its equals sign.
std::vector<std::string> EnvironmentWith(const std::string& key) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "EGGFALL_SERVER_KEY=", 19) != 0) {
      environment.emplace_back(*entry);
    }
  }
  if (!key.empty()) {
    environment.push_back("EGGFALL_SERVER_KEY=" + key);
  }
  return environment;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& key, int outputFd) {
  std::vector<std::string> argv{ServerBinary()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The pointers refer into the strings of argv, so they are taken only after the last insertion;
  // growing the vector later could move the strings. The same holds for the environment below.
  std::vector<char*> argvPointers;
  for (auto& argument : argv) {
    argvPointers.push_back(argument.data());
  }
  argvPointers.push_back(nullptr);
  auto environment = EnvironmentWith(key);
  std::vector<char*> envPointers;
  for (auto& entry : environment) {
    envPointers.push_back(entry.data());
  }
  envPointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams share one open file and therefore one offset, so neither overwrites what the
  // other wrote.
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                  envPointers.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

std::string ServerBinary() {
  return std::string(EGGFALL_BINARY_DIR) + "/bin/eggfall-server";
}

ServerProcess::ServerProcess(const std::vector<std::string>& arguments, const std::string& key) {
  // The child writes to a file, not a pipe: nobody has to keep draining its
  // access log, and the file shows what happened when a test fails.
  char pattern[] = "/tmp/eggfall-server-output-XXXXXX";
  // mkstemp fills in the X characters in place, so the pattern has to be a writable array. If it
  // fails, no child is started and ready() stays false.
  int fd = mkstemp(pattern);
  if (fd < 0) {
    return;
  }
  outputPath_ = pattern;
  pid_ = Spawn(arguments, key, fd);
  close(fd);
  const std::string marker = "listening on http://";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    // A server that refused to start does not keep the test waiting.
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return;
    }
    std::ifstream in(outputPath_);
    std::string line;
    while (std::getline(in, line)) {
      std::size_t at = line.find(marker);
      if (at != std::string::npos && in) {
        readyLine_ = line;
        port_ = std::stoi(line.substr(line.rfind(':') + 1));
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    Wait();
  }
  if (!outputPath_.empty()) {
    unlink(outputPath_.c_str());
  }
}

std::string ServerProcess::Output() const {
  std::ifstream in(outputPath_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ServerProcess::Kill(int signal) {
  if (pid_ > 0) {
    kill(pid_, signal);
  }
}

int ServerProcess::Wait() {
  if (pid_ <= 0) {
    return exitStatus_;
  }
  int status = 0;
  pid_t waited = waitpid(pid_, &status, 0);
  pid_ = -1;
  return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunServerCommand(const std::vector<std::string>& arguments, const std::string& key,
                     std::string* output) {
  int fds[2];
  if (pipe(fds) != 0) {
    return -1;
  }
  pid_t pid = Spawn(arguments, key, fds[1]);
  // The parent's copy of the write end must be closed, or the read below would never see the end
  // of the output.
  close(fds[1]);
  char buffer[4096];
  ssize_t got;
  // The output is drained before waiting for the exit, since a child that filled the pipe would
  // block and never end.
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
    output->append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  // The pid is tested first because waitpid with -1 would wait for any child, such as a
  // ServerProcess still running.
  if (pid <= 0 || waitpid(pid, &status, 0) <= 0 || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace eggfall::backend::testing
