#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace eggfall::backend::testing {

// The real eggfall-server binary of this build, run as a child process.
std::string ServerBinary();

class ServerProcess {
 public:
  // Starts `eggfall-server arguments...` with EGGFALL_SERVER_KEY = `key`
  // (unset when empty) and waits up to 30 s for its ready line.
  ServerProcess(const std::vector<std::string>& arguments, const std::string& key);
  ~ServerProcess();  // SIGTERM, then waits

  bool ready() const { return port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& readyLine() const { return readyLine_; }
  // Everything the process has written so far (standard output and error).
  std::string Output() const;
  void Kill(int signal);
  // Waits for the process to end; its exit status, or -1.
  int Wait();

 private:
  pid_t pid_ = -1;
  int exitStatus_ = -1;
  int port_ = -1;
  std::string readyLine_;
  std::string outputPath_;
};

// Runs the binary to completion; returns its exit status and fills `output`
// with standard output and standard error together.
int RunServerCommand(const std::vector<std::string>& arguments, const std::string& key,
                     std::string* output);

}  // namespace eggfall::backend::testing
