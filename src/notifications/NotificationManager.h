#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "game/NotificationAndroid.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonComponent.h"
#include "platform/notifications/LocalNotifications.h"

namespace eggfall {

class GameData;

/// The game's notifications from the game server. At every start it
/// registers the game's channel, reports an opening through a notification,
/// cancels the notifications of the previous start that may be replaced,
/// fetches the server's list and schedules each entry as a local
/// notification, reporting every scheduling to the server.
///
/// The scheduled notifications are remembered in
/// `GameData::notificationsANDROID` (saved with the record); that is how the
/// next start knows what to cancel and what to leave alone.
class NotificationManager final : public SingletonComponent<NotificationManager> {
 public:
  using NotificationAndroid = eggfall::NotificationAndroid;

  /// The parsed answer of the last notification-list request.
  nlohmann::json androidNotificationsData;

  /// The channel every notification is sent on.
  static constexpr const char* kChannelId = "android_channel";
  /// The data every notification hands back when it opens the app.
  static constexpr const char* kIntentData = R"({"title": "Notification 1", "data": "200"})";
  /// The most notifications one start schedules; the rest of a long list
  /// is skipped, so the record and the save file stay bounded.
  static constexpr int kMaxScheduledPerStart = 64;

  /// Fetches the server's list and schedules its entries.
  Routine PullAndCreateAndroidNotification();
  /// Schedules one notification and records it. Returns whether it was
  /// scheduled (not when the id is stored as undeletable, or the fire time
  /// cannot be reached).
  bool CreateAndroidNotification(int notificationId, std::string title, std::string description,
                                 std::string smallIconId, std::string largeIconId,
                                 NotificationTimeFormat timeFormat, int time, std::string channelId,
                                 bool isDeletable);
  /// Whose reports these are: the social user id of the last sign-in, or the
  /// guest identifier when none is stored.
  std::string UserID() const;
  /// The request signature (the one the server client uses).
  static std::string ApiPassword(const std::string& encryptionKey);

  /// The sent report of `notificationId`.
  Routine AndroidNotificationSentCallback(int notificationId);
  /// The clicked report: the app was opened through `notificationId`.
  Routine AndroidNotificationRecievedCallback(int notificationId);

 private:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

  GameData* Record() const;
  /// A request's URL and the key shared with the game server, both from
  /// the live server client (empty without one).
  std::string RequestUrl(const std::string& pathAndQuery) const;
  std::string SharedKey() const;
  std::string TimeText() const;
  bool Turkish() const;

  NotificationChannel anc{"android_channel",         "Android Channel", "Generic Notifications",
                          /*importance=*/3,
                          /*canBypassDnd=*/false,
                          /*canShowBadge=*/false,
                          /*enableLights=*/false,
                          /*enableVibration=*/false,
                          /*lockScreenVisibility=*/0};
};

}  // namespace eggfall
