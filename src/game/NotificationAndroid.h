#pragma once

#include <string>

#include "server/protocol/TimeUnit.h"

namespace eggfall {

/// The unit of a scheduled notification's delay: the server's time unit.
/// The numbers are stored in the save file and the names come from the
/// server, so neither may change ("MILISECONDS" keeps its single L).
using NotificationTimeFormat = TimeUnit;

/// One local notification the game scheduled and still remembers, kept in
/// `GameData::notificationsANDROID`. The fields are in save-file key order.
struct NotificationAndroid {
  /// True: cancelled and forgotten at the next start; false: left alone until
  /// the server sends the same id as deletable.
  bool isDeletable = false;
  /// The server's id, also the local notification's id.
  int id = 0;
  std::string title;
  std::string text;
  std::string smallIconId;
  std::string largeIconId;
  /// The unit of the delay it was scheduled with (the delay itself is not kept).
  NotificationTimeFormat timeFormat = NotificationTimeFormat::MILISECONDS;

  friend bool operator==(const NotificationAndroid&, const NotificationAndroid&) = default;
};

}  // namespace eggfall
