#pragma once

#include <optional>
#include <string>

#include "platform/device/Device.h"

namespace eggfall {

/// A notification channel, as a phone's notification centre groups them. The
/// numbers are the phone package's own scales and are passed on unchanged.
struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  /// None 0, Low 2, Default 3, High 4.
  int importance = 3;
  bool canBypassDnd = false;
  bool canShowBadge = false;
  bool enableLights = false;
  bool enableVibration = false;
  /// Public 1, Secret -1, Private -1000; other values go through as they are.
  int lockScreenVisibility = 0;
};

/// One notification to show at `fireTime` (the device's local date and time).
struct LocalNotification {
  std::string title;
  std::string text;
  /// Names of icon resources the app ships.
  std::string smallIcon;
  std::string largeIcon;
  LocalDateTime fireTime;
  /// Handed back through the intent when the notification opens the app.
  std::string intentData;
};

/// The notification that opened the app.
struct NotificationIntent {
  int id = 0;
  std::string intentData;
};

/// The phone's local-notifications package, as the game uses it. A phone
/// port binds the real package behind it; the desktop has a stand-in of ours
/// (`DesktopNotifications`) and tests a scriptable double
/// (`ScriptedNotifications`).
///
/// Contracts: every call returns at once and never throws; a failure is
/// logged by the implementation and the call does nothing. Sending with an id
/// that is already scheduled replaces that notification.
class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;

  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  /// Schedules `notification` on `channelId` under `id`.
  virtual void SendNotification(const LocalNotification& notification, const std::string& channelId,
                                int id) = 0;
  /// Unschedules notification `id` and takes it down if it is showing.
  virtual void CancelNotification(int id) = 0;
  /// The notification the player opened the app through, or none.
  virtual std::optional<NotificationIntent> LastNotificationIntent() = 0;
};

}  // namespace eggfall
