#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications/LocalNotifications.h"

namespace eggfall {

class Log;

/// One notification the desktop keeps: scheduled, or already shown.
struct ScheduledNotification {
  int id = 0;
  std::string channelId;
  LocalNotification notification;
  /// Shown once it fell due (by the running game or the delivery command).
  bool shown = false;
  /// The notification service's own id while it shows it; 0 for none.
  std::uint32_t serviceId = 0;
};

/// The schedule of the desktop's local notifications, kept in one file so
/// it outlives the game: the running game and the delivery command
/// (`eggfall --deliver-notifications`, run by a user timer) share it.
///
/// Every change is a locked read-change-write of the whole file: an
/// exclusive lock on a lock file beside it, the file read afresh, changed,
/// and written atomically (a crash leaves the old or the new schedule, never
/// a mix). A file that cannot be read is set aside as "<file>.bad" and
/// logged, and the schedule starts empty; nothing throws.
class NotificationSchedule {
 public:
  /// The file "schedule.json" in the folder "notifications" of `dataFolder`.
  NotificationSchedule(Log& log, const std::string& dataFolder);

  const std::string& path() const { return path_; }

  /// What the file holds now, in id order.
  std::vector<ScheduledNotification> Read() const;
  /// Changes the schedule under the lock; `change` returns whether it changed
  /// anything (only then is the file written).
  void Update(const std::function<bool(std::vector<ScheduledNotification>&)>& change);

  /// Bounds on what a file may hold, so a damaged or hostile one costs little.
  static constexpr std::size_t kMaxFileBytes = 4u << 20;
  static constexpr std::size_t kMaxEntries = 1024;

  /// The file's text for `entries` and back; Parse gives the reason on failure.
  static std::string Format(const std::vector<ScheduledNotification>& entries);
  static std::optional<std::string> Parse(const std::string& text,
                                          std::vector<ScheduledNotification>& out);

 private:
  std::vector<ScheduledNotification> Load() const;

  Log& log_;
  std::string folder_;
  std::string path_;
  std::string lockPath_;
};

/// "2027-02-28T14:05:09.007": the local date and time as the file keeps it.
std::string FormatLocalDateTime(const LocalDateTime& t);
std::optional<LocalDateTime> ParseLocalDateTime(const std::string& text);
/// Whether `a` comes before `b` (field by field, year first).
bool Earlier(const LocalDateTime& a, const LocalDateTime& b);

}  // namespace eggfall
