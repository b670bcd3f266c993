/*
 * Answers the app's questions about its machine from the system clocks, environment variables and
 * network interfaces, and carries out its requests to open an address or vibrate. The data path
 * and language are read from the environment once, at construction, and setters can replace them
 * later. Reachability and local time each have a fixed value that can stand in for the real one.
 * Quit requests come from two sources, the app's own flag and the process-wide signal record.
 */
#include "platform/device/SystemDevice.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/core/Log.h"
#include "platform/device/QuitSignals.h"
#include "platform/device/Reachability.h"

namespace eggfall {

bool SystemDevice::quitRequested() const {
  return quitRequested_ || QuitSignals::Received() != 0;
}

SystemDevice::SystemDevice(Log& log)
    : log_(log), dataPath_(DefaultDataPath()), language_(LanguageFromEnvironment()) {}

void SystemDevice::UseSystemReachability(const std::string& serverUrl) {
  systemReachability_ = true;
  serverOnThisMachine_ = IsLoopbackHost(HostOfUrl(serverUrl));
  // Makes the next query look at the interfaces afresh.
  interfacesCheckedAt_ = -1;
}

NetworkReachability SystemDevice::internetReachability() const {
  if (!systemReachability_ || serverOnThisMachine_)
    return systemReachability_ ? NetworkReachability::ReachableViaLocalArea : reachability_;
  // The steady clock keeps the one-second interval right when the wall clock is changed.
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // After a look at 10.0, a query at 10.9 reuses the answer and one at 11.0 looks again.
  if (interfacesCheckedAt_ < 0 || now - interfacesCheckedAt_ >= 1.0) {
    interfaceUp_ = HasNetworkInterfaceUp();
    interfacesCheckedAt_ = now;
  }
  return interfaceUp_ ? NetworkReachability::ReachableViaLocalArea
                      : NetworkReachability::NotReachable;
}

// An empty variable counts as unset. Without HOME the path is relative to the working directory.
std::string SystemDevice::DefaultDataPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg)
    return std::string(xdg) + "/eggfall";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/eggfall";
}

std::string SystemDevice::LanguageFromEnvironment() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string locale;
  // The first variable with a value decides, even if its language is unknown: LC_ALL=C with
  // LANG=tr_TR gives English.
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  static const std::pair<const char*, const char*> languages[] = {
      {"tr", "Turkish"}, {"en", "English"}, {"de", "German"},     {"fr", "French"},
      {"es", "Spanish"}, {"it", "Italian"}, {"pt", "Portuguese"}, {"ru", "Russian"},
      {"nl", "Dutch"},   {"pl", "Polish"},  {"ja", "Japanese"},   {"zh", "Chinese"},
      {"ko", "Korean"},  {"ar", "Arabic"}};
  // Cuts "pt_BR.UTF-8" to "pt"; without a separator the whole text is compared.
  const std::string code = locale.substr(0, locale.find_first_of("_.@"));
  for (const auto& [c, name] : languages)
    if (code == c)
      return name;
  return "English";
}

void SystemDevice::OpenUrl(const std::string& url) {
  log_.Info("Opening " + url);
  openedUrls_.push_back(url);
  if (!openForReal_)
    return;
  // Spawn without a shell so the address cannot become a command, and fork
  // twice so the browser launcher never lingers as our zombie.
  const pid_t pid = fork();
  // The middle process exits at once, so the wait below is short and does not last as long as the
  // browser.
  if (pid == 0) {
    if (fork() == 0) {
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
    }
    // Also ends the inner child if xdg-open cannot be run. Unlike exit, it skips the exit handlers
    // and buffered output copied from the app.
    _exit(0);
  }
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  } else {
    log_.Error("Could not start the browser for " + url);
  }
}

std::int64_t SystemDevice::unixTimeMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

LocalDateTime SystemDevice::localNow() const {
  if (fixedNow_)
    return *fixedNow_;
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}

void SystemDevice::Vibrate() {
  ++vibrations_;
  log_.Info("Vibrate");
}

}  // namespace eggfall
