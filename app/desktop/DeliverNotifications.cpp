#include "desktop/DeliverNotifications.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/device/SystemDevice.h"
#include "platform/notifications/desktop/DesktopNotifications.h"
#include "platform/storage/Settings.h"

namespace eggfall {

namespace {
// Replaces this process with the game opened through notification `id`. The
// same process goes on, so a user service that ran the delivery stays
// active while the game runs and is not torn down under it.
int StartGameThrough(int id, const RunOptions& options, Log& log) {
  std::vector<std::string> args{"eggfall", "--notification-id", std::to_string(id)};
  if (!options.settingsFile.empty()) {
    args.push_back("--settings");
    args.push_back(options.settingsFile);
  }
  if (options.headless)
    args.push_back("--headless");
  if (options.frames >= 0) {
    args.push_back("--frames");
    args.push_back(std::to_string(options.frames));
  }
  log.Info("Play pressed on notification " + std::to_string(id) + "; starting the game");
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  log.Error(std::string("The game could not be started: ") + std::strerror(errno));
  return 1;
}
}  // namespace

int DeliverNotifications(const RunOptions& options, const Settings& settings, Log& log) {
  SystemDevice device(log);
  DesktopNotifications notifications(log, device, device.persistentDataPath(), settings.assetsDir);
  std::optional<int> play;
  notifications.onPlay = [&](int id) {
    if (!play)
      play = id;
  };
  const int due = notifications.DeliverDue();
  log.Info(std::to_string(due) + (due == 1 ? " notification is" : " notifications are") + " due");
  // What the game showed before it closed may still be on the desktop: its
  // "Play" is this run's to answer now.
  if (const int kept = notifications.AdoptShown(); kept > 0)
    log.Info(std::to_string(kept) + (kept == 1 ? " notification" : " notifications") +
             " shown earlier may still be on the desktop; waiting for its Play");
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(kDeliveryWaitSeconds));
  FreedesktopNotifier& notifier = notifications.notifier();
  // Waits while a notice is on the desktop, its expired popup in the
  // desktop's history included ("Play" works there too), and shows what
  // falls due meanwhile: the timer starts no other run while this one waits.
  while (!play && notifier.pending() > 0 && Clock::now() < deadline) {
    notifier.Wait(1.0);
    notifications.Poll();
  }
  if (play)
    return StartGameThrough(*play, options, log);
  return 0;
}

}  // namespace eggfall
