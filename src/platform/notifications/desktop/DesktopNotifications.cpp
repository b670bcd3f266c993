/*
 * Shows scheduled notifications on the desktop, with the schedule file as the state shared between
 * processes. Sending and cancelling edit that file, and polling drives the notifier, looks at the
 * file about once a second and starts a delivery when the earliest entry falls due. Delivery marks
 * entries as shown under the file lock before handing them to the notifier, whose callbacks then
 * record the service's id or make the entry due again. Polling has to be repeated for the running
 * game to deliver anything.
 */
#include "platform/notifications/desktop/DesktopNotifications.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

namespace {
// Monotonic, so setting the system clock does not disturb nextLook_ or retryAt_. Fire times are
// compared with the device's local time instead.
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// With no slash and no leading dot allowed, a name cannot lead out of the icon folder: "../x"
// fails on its first character, "a/b" on the slash.
bool IsResourceName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '.')
    return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok)
      return false;
  }
  return true;
}
}  // namespace

DesktopNotifications::DesktopNotifications(Log& log, Device& device, const std::string& dataFolder,
                                           std::string assetsDir)
    : log_(log),
      device_(device),
      assetsDir_(std::move(assetsDir)),
      schedule_(log, dataFolder),
      notifier_(log) {
  // The outer onPlay is looked up when the button is pressed, so it may be set after construction.
  notifier_.onPlay = [this](int id) {
    if (onPlay)
      onPlay(id);
    else
      log_.Info("Play pressed on notification " + std::to_string(id) + " while the game is open");
  };
  // Forgets the service's id but leaves the entry shown, so it is not delivered again and a later
  // cancel has nothing to close.
  notifier_.onClosed = [this](int id) {
    schedule_.Update([id](std::vector<ScheduledNotification>& entries) {
      for (auto& e : entries)
        if (e.id == id && e.shown && e.serviceId != 0) {
          e.serviceId = 0;
          return true;
        }
      return false;
    });
  };
}

void DesktopNotifications::RegisterChannel(const NotificationChannel& channel) {
  // The desktop service has no channels; the notices carry the app's name.
  log_.Info("Notification channel \"" + channel.id + "\" (" + channel.name + ") registered");
}

// An entry with the same id is erased and a new, unshown one appended. The old notice is closed
// after Update returns, outside the file lock, which the onClosed handler takes for itself.
void DesktopNotifications::SendNotification(const LocalNotification& notification,
                                            const std::string& channelId, int id) {
  std::uint32_t replaced = 0;
  schedule_.Update([&](std::vector<ScheduledNotification>& entries) {
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->id == id) {
        replaced = it->serviceId;
        entries.erase(it);
        break;
      }
    entries.push_back({id, channelId, notification, false, 0});
    return true;
  });
  if (replaced != 0)
    notifier_.Close(replaced);
  // Lets the next Poll look at the file without waiting out the rest of the second.
  nextLook_ = 0;
}

void DesktopNotifications::CancelNotification(int id) {
  std::uint32_t shownAs = 0;
  schedule_.Update([&](std::vector<ScheduledNotification>& entries) {
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->id == id) {
        shownAs = it->serviceId;
        entries.erase(it);
        return true;
      }
    // For an unknown id nothing changed, so the file is not written.
    return false;
  });
  if (shownAs != 0)
    notifier_.Close(shownAs);
}

// The intent is set even when the id is no longer scheduled; its data is then empty.
void DesktopNotifications::SetLaunchIntent(int id) {
  NotificationIntent intent{id, ""};
  for (const auto& e : schedule_.Read())
    if (e.id == id)
      intent.intentData = e.notification.intentData;
  launchIntent_ = intent;
}

std::optional<NotificationIntent> DesktopNotifications::LastNotificationIntent() {
  return launchIntent_;
}

std::string DesktopNotifications::IconPath(const std::string& name, bool large) const {
  const std::string folder = FileSystem::Join(assetsDir_, "notifications");
  if (IsResourceName(name)) {
    const std::string path = FileSystem::Join(folder, name + ".png");
    if (FileSystem::FileExists(path))
      return path;
  }
  return FileSystem::Join(folder, large ? "icon_1.png" : "icon_0.png");
}

// Returns how many entries were handed over, which may be more than the service ends up showing.
// An entry whose fire time equals the current time is due.
int DesktopNotifications::DeliverDue() {
  const LocalDateTime now = device_.localNow();
  std::vector<ScheduledNotification> due;
  // Marked shown as it is handed over, so another process reading the file
  // (the game, the delivery command) does not show it too; a service that
  // does not take it gives it back.
  schedule_.Update([&](std::vector<ScheduledNotification>& entries) {
    for (auto& e : entries)
      if (!e.shown && !Earlier(now, e.notification.fireTime)) {
        e.shown = true;
        due.push_back(e);
      }
    return !due.empty();
  });
  for (const auto& e : due) {
    DesktopNotice notice{e.id, e.notification.title, e.notification.text,
                         IconPath(e.notification.smallIcon, false),
                         IconPath(e.notification.largeIcon, true)};
    const int id = e.id;
    // Holds the id by value, as the answer may come after the loop has moved on. The entry is
    // looked up afresh because it may have been cancelled, or sent again and so be unshown, in the
    // meantime.
    auto shown = [this, id](std::uint32_t serviceId) {
      schedule_.Update([&](std::vector<ScheduledNotification>& entries) {
        for (auto& s : entries)
          if (s.id == id && s.shown) {
            s.serviceId = serviceId;
            return true;
          }
        return false;
      });
    };
    auto notShown = [this, id] {
      bool back = false;
      schedule_.Update([&](std::vector<ScheduledNotification>& entries) {
        // An entry that already has a service id is on display and must not become due again.
        for (auto& s : entries)
          if (s.id == id && s.shown && s.serviceId == 0) {
            s.shown = false;
            back = true;
          }
        return back;
      });
      if (back)
        log_.Info("Notification " + std::to_string(id) +
                  " stays due until a notification service shows it");
      // Holds back the next attempt, while the cleared stamp makes Poll read the file again and
      // find the returned entry.
      retryAt_ = SteadySeconds() + kRetrySeconds;
      fileStamp_ = {};
    };
    notifier_.Show(notice, shown, notShown);
  }
  return static_cast<int>(due.size());
}

int DesktopNotifications::AdoptShown() {
  int adopted = 0;
  for (const auto& e : schedule_.Read())
    if (e.shown && e.serviceId != 0) {
      notifier_.Adopt(e.serviceId, e.id);
      ++adopted;
    }
  // Gives 0 when the notifier has no notice open, whatever the file listed.
  return notifier_.open() > 0 ? adopted : 0;
}

void DesktopNotifications::Poll() {
  notifier_.Process();
  const double now = SteadySeconds();
  if (now < nextLook_)
    return;
  nextLook_ = now + 1.0;
  // The file is read again only when it changed (this game or the delivery
  // command wrote it) or when its earliest notification falls due.
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(schedule_.path(), ec);
  const auto size = ec ? 0 : std::filesystem::file_size(schedule_.path(), ec);
  // If the time or size cannot be read, this is false and the earliest time already known stays in
  // use.
  const bool changed = !ec && (stamp != fileStamp_ || size != fileSize_);
  if (changed) {
    fileStamp_ = stamp;
    fileSize_ = size;
    earliest_.reset();
    for (const auto& e : schedule_.Read())
      if (!e.shown && (!earliest_ || Earlier(e.notification.fireTime, *earliest_)))
        earliest_ = e.notification.fireTime;
  }
  // Tested even when the file is unchanged, since an entry falls due by time passing alone.
  if (earliest_ && !Earlier(device_.localNow(), *earliest_) && now >= retryAt_) {
    earliest_.reset();
    DeliverDue();
    fileStamp_ = {};  // look again at what is left
  }
}

}  // namespace eggfall
