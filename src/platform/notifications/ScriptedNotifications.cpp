/*
 * Records each call to the notifications interface in memory, both by kind and in one shared
 * order, and answers intent queries with a preset value.
 */
#include "platform/notifications/ScriptedNotifications.h"

namespace eggfall {

void ScriptedNotifications::RegisterChannel(const NotificationChannel& channel) {
  channels_.push_back(channel);
  calls_.push_back("register " + channel.id);
}

void ScriptedNotifications::SendNotification(const LocalNotification& notification,
                                             const std::string& channelId, int id) {
  Sent s{id, channelId, notification};
  sent_.push_back(s);
  // A repeated id overwrites here, while sent_ keeps both sends.
  scheduled_[id] = std::move(s);
  calls_.push_back("send " + std::to_string(id));
}

void ScriptedNotifications::CancelNotification(int id) {
  cancelled_.push_back(id);
  scheduled_.erase(id);
  calls_.push_back("cancel " + std::to_string(id));
}

std::optional<NotificationIntent> ScriptedNotifications::LastNotificationIntent() {
  calls_.push_back("intent");
  return intent_;
}

// Forgets only the recorded calls; scheduled_ and intent_ stay as they are.
void ScriptedNotifications::ClearRecord() {
  channels_.clear();
  sent_.clear();
  cancelled_.clear();
  calls_.clear();
}

}  // namespace eggfall
