#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications/LocalNotifications.h"

namespace eggfall {

/// The test double of the local-notifications package: it remembers every
/// call in order, keeps the schedule in memory, and hands out the intent a
/// test sets.
class ScriptedNotifications final : public LocalNotifications {
 public:
  struct Sent {
    int id = 0;
    std::string channelId;
    LocalNotification notification;
  };

  void RegisterChannel(const NotificationChannel& channel) override;
  void SendNotification(const LocalNotification& notification, const std::string& channelId,
                        int id) override;
  void CancelNotification(int id) override;
  std::optional<NotificationIntent> LastNotificationIntent() override;

  /// The intent the next `LastNotificationIntent` calls return.
  void SetLastIntent(std::optional<NotificationIntent> intent) { intent_ = std::move(intent); }

  const std::vector<NotificationChannel>& channels() const { return channels_; }
  const std::vector<Sent>& sent() const { return sent_; }
  const std::vector<int>& cancelled() const { return cancelled_; }
  /// What is scheduled now, by id (a later send under an id replaces it).
  const std::map<int, Sent>& scheduled() const { return scheduled_; }
  /// Every call as a short line ("register android_channel", "send 7",
  /// "cancel 3", "intent"), so a test can check their order.
  const std::vector<std::string>& calls() const { return calls_; }
  void ClearRecord();

 private:
  std::vector<NotificationChannel> channels_;
  std::vector<Sent> sent_;
  std::vector<int> cancelled_;
  std::map<int, Sent> scheduled_;
  std::vector<std::string> calls_;
  std::optional<NotificationIntent> intent_;
};

}  // namespace eggfall
