#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/SceneSystem.h"
#include "platform/notifications/LocalNotifications.h"
#include "platform/notifications/NotificationSchedule.h"
#include "platform/notifications/desktop/FreedesktopNotifier.h"

namespace eggfall {

class Device;
class Log;

/// The desktop's stand-in for the phone's local-notifications package.
///
/// The schedule lives in a file in the data folder (`NotificationSchedule`),
/// so it survives restarts and the delivery command sees what the game
/// scheduled. A notification that falls due is shown through the
/// freedesktop notification service with its title, text, our icons for
/// its icon names and a "Play" action: by the running game (`Poll`, every
/// frame through `NotificationSystem`) or, while the game is closed, by
/// `eggfall --deliver-notifications` (`DeliverDue`). Each is shown once; one
/// that falls due while no notification service runs (or that the service
/// refuses) stays due and is offered again, in a running game at most once
/// every `kRetrySeconds`.
///
/// Icon names are resource names: "<assets>/notifications/<name>.png";
/// a name that is unknown, or could reach outside that folder, gets the
/// game's own icon ("icon_0" small, "icon_1" large).
class DesktopNotifications final : public LocalNotifications {
 public:
  DesktopNotifications(Log& log, Device& device, const std::string& dataFolder,
                       std::string assetsDir);

  void RegisterChannel(const NotificationChannel& channel) override;
  void SendNotification(const LocalNotification& notification, const std::string& channelId,
                        int id) override;
  void CancelNotification(int id) override;
  std::optional<NotificationIntent> LastNotificationIntent() override;

  /// The app was started through notification `id` (`--notification-id`).
  void SetLaunchIntent(int id);

  /// Shows what has fallen due and handles the service's answers. Looks at
  /// the clock and the file at most once a second; never waits.
  void Poll();
  /// Shows every due notification now; returns how many were handed to the
  /// notification service (one it then does not take stays due).
  int DeliverDue();

  static constexpr double kRetrySeconds = 60;

  /// Takes over the notices that an earlier process (the game, now closed)
  /// showed and the desktop may still hold, so "Play" on them is heard
  /// here; returns how many.
  int AdoptShown();

  /// Called when the player presses "Play" on a notice we showed.
  std::function<void(int notificationId)> onPlay;

  FreedesktopNotifier& notifier() { return notifier_; }
  const NotificationSchedule& schedule() const { return schedule_; }
  /// The icon file for a resource name; `large` picks the default.
  std::string IconPath(const std::string& name, bool large) const;

 private:
  Log& log_;
  Device& device_;
  std::string assetsDir_;
  NotificationSchedule schedule_;
  FreedesktopNotifier notifier_;
  std::optional<NotificationIntent> launchIntent_;
  double nextLook_ = 0;
  double retryAt_ = 0;  // after a notice no service took
  std::filesystem::file_time_type fileStamp_{};
  std::uintmax_t fileSize_ = 0;
  std::optional<LocalDateTime> earliest_;
};

/// Polls the desktop notifications once per frame.
class NotificationSystem final : public SceneSystem {
 public:
  explicit NotificationSystem(DesktopNotifications& notifications)
      : notifications_(notifications) {}
  void Step(Scene&) override { notifications_.Poll(); }

 private:
  DesktopNotifications& notifications_;
};

}  // namespace eggfall
