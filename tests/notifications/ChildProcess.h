#pragma once

#include <map>
#include <string>
#include <vector>

namespace eggfall::test {

/// The game binary of this build.
std::string GameBinary();

/// Runs `argv` (argv[0] is the program's path) with this process's
/// environment plus `environment` (an empty value unsets the variable), and
/// waits up to `timeoutSeconds`; a child still running then is killed.
/// Returns its exit status (-1 when killed or not started) and fills
/// `output` with its standard output and error.
int RunProgram(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& environment, double timeoutSeconds,
               std::string* output);

/// Whether this test process runs on the private session bus that
/// `RunOnPrivateBus` gives it.
bool OnPrivateBus();
/// Runs the current test again in a child of this binary on a session bus
/// of its own (`dbus-run-session`) that starts no service on demand; a
/// failure there fails this test.
void RunOnPrivateBus();

}  // namespace eggfall::test
