/*
 * Keeps the notification schedule as a JSON file that several processes can share. Update takes
 * the lock, loads the file, lets the caller change the entries, then sorts, trims and writes them
 * back; Read takes the same lock just to load. Format and Parse turn entries into text and back,
 * and times are stored as fixed-width local text. A file that fails to load is renamed aside and
 * treated as empty, so callers get entries and never an error.
 */
#include "platform/notifications/NotificationSchedule.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

namespace {
using json = nlohmann::json;

// A tuple of references, compared from year down to millisecond. It must not outlive `t`.
auto Fields(const LocalDateTime& t) {
  return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

// Holds an exclusive lock on the lock file for as long as it lives; without
// one (an unwritable folder) the change still goes ahead, unguarded.
class FileLock {
 public:
  // Waits until any other holder lets go. The lock sits on a separate file because Load may rename
  // the schedule itself, and a lock on that would follow the old file. O_CLOEXEC keeps a program
  // started meanwhile from inheriting the descriptor and holding the lock on.
  explicit FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
      ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0)
      ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// The keys here must match those FromJson looks up, since a missing text field makes it refuse the
// entry.
json ToJson(const ScheduledNotification& s) {
  const LocalNotification& n = s.notification;
  return json{{"id", s.id},
              {"channel", s.channelId},
              {"title", n.title},
              {"text", n.text},
              {"smallIcon", n.smallIcon},
              {"largeIcon", n.largeIcon},
              {"fireTime", FormatLocalDateTime(n.fireTime)},
              {"intentData", n.intentData},
              {"shown", s.shown},
              {"serviceId", s.serviceId}};
}

// Returns the reason for a refusal, or nothing on success. The id, the texts and the time are
// required; "shown" and "serviceId" fall back to defaults. On failure `s` may be partly filled, so
// the caller discards it.
std::optional<std::string> FromJson(const json& j, ScheduledNotification& s) {
  if (!j.is_object())
    return "an entry is not an object";
  auto text = [&](const char* key, std::string& out) -> bool {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
      return false;
    out = it->get<std::string>();
    return true;
  };
  auto id = j.find("id");
  // The range is checked on the JSON number before it is narrowed to int, so 2147483648 is refused
  // rather than wrapped.
  if (id == j.end() || !id->is_number_integer() || *id < INT32_MIN || *id > INT32_MAX)
    return "an entry has no whole-number \"id\"";
  s.id = id->get<int>();
  std::string fire;
  LocalNotification& n = s.notification;
  if (!text("channel", s.channelId) || !text("title", n.title) || !text("text", n.text) ||
      !text("smallIcon", n.smallIcon) || !text("largeIcon", n.largeIcon) ||
      !text("fireTime", fire) || !text("intentData", n.intentData))
    return "entry " + std::to_string(s.id) + " lacks a text field";
  auto when = ParseLocalDateTime(fire);
  if (!when)
    return "entry " + std::to_string(s.id) + " has a bad \"fireTime\"";
  n.fireTime = *when;
  auto shown = j.find("shown");
  // A missing or non-boolean value counts as not shown.
  s.shown = shown != j.end() && shown->is_boolean() && shown->get<bool>();
  auto service = j.find("serviceId");
  // Anything but a whole number from 0 to 4294967295 becomes 0, meaning no notice on show.
  s.serviceId = service != j.end() && service->is_number_unsigned() && *service <= UINT32_MAX
                    ? service->get<std::uint32_t>()
                    : 0;
  return std::nullopt;
}
}  // namespace

std::string FormatLocalDateTime(const LocalDateTime& t) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return buffer;
}

std::optional<LocalDateTime> ParseLocalDateTime(const std::string& text) {
  LocalDateTime t;
  int used = 0;
  // %n stores how many characters were read and is not counted in the 7. Comparing it with the
  // length refuses trailing text: a "Z" after the 23 characters gives 23 against 24.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%n", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &t.millisecond, &used) != 7 ||
      used != static_cast<int>(text.size()))
    return std::nullopt;
  // A second of 60 is let through, as in a leap second.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60 || t.millisecond < 0)
    return std::nullopt;
  return t;
}

// The first differing field decides: 28 February 23:59 comes before 1 March 00:00 of the same year
// because 2 < 3, whatever the later fields say. Equal times give false.
bool Earlier(const LocalDateTime& a, const LocalDateTime& b) {
  return Fields(a) < Fields(b);
}

// Each path is built from the one before, so the members must stay declared in this order.
NotificationSchedule::NotificationSchedule(Log& log, const std::string& dataFolder)
    : log_(log),
      folder_(FileSystem::Join(dataFolder, "notifications")),
      path_(FileSystem::Join(folder_, "schedule.json")),
      lockPath_(path_ + ".lock") {}

std::string NotificationSchedule::Format(const std::vector<ScheduledNotification>& entries) {
  // Starts as an array on purpose: a plain json value would stay null with no entries, and Parse
  // would refuse it.
  json list = json::array();
  for (const auto& e : entries)
    list.push_back(ToJson(e));
  return json{{"notifications", std::move(list)}}.dump(1) + "\n";
}

std::optional<std::string> NotificationSchedule::Parse(const std::string& text,
                                                       std::vector<ScheduledNotification>& out) {
  // The false turns exceptions off; bad input gives a discarded value instead.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded())
    return "not JSON";
  auto list = root.is_object() ? root.find("notifications") : root.end();
  if (!root.is_object() || list == root.end() || !list->is_array())
    return "no \"notifications\" list";
  if (list->size() > kMaxEntries)
    return "more than " + std::to_string(kMaxEntries) + " entries";
  std::vector<ScheduledNotification> entries;
  for (const json& j : *list) {
    ScheduledNotification s;
    if (auto error = FromJson(j, s))
      return error;
    entries.push_back(std::move(s));
  }
  // `out` is only touched once every entry has passed, so one bad entry refuses the whole file and
  // leaves the caller's list as it was.
  out = std::move(entries);
  return std::nullopt;
}

// The caller must hold the lock, since a failed load renames the file. A missing file is simply an
// empty schedule and is not logged.
std::vector<ScheduledNotification> NotificationSchedule::Load() const {
  std::vector<ScheduledNotification> entries;
  if (!FileSystem::FileExists(path_))
    return entries;
  std::string text;
  std::optional<std::string> error = FileSystem::ReadFile(path_, text, kMaxFileBytes);
  if (!error)
    error = Parse(text, entries);
  if (error) {
    // Keep the damaged file for a look rather than overwrite it.
    const std::string aside = path_ + ".bad";
    std::rename(path_.c_str(), aside.c_str());
    log_.Error("The notification schedule " + path_ + " cannot be read (" + *error +
               "); it is kept as " + aside + " and the schedule starts empty");
    entries.clear();
  }
  return entries;
}

std::vector<ScheduledNotification> NotificationSchedule::Read() const {
  // Checked before locking, so that merely reading does not create a lock file where nothing was
  // ever scheduled.
  if (!FileSystem::FileExists(path_))
    return {};
  FileLock lock(lockPath_);
  return Load();
}

// `change` runs with the lock held and must not call Update or Read: each opens the lock file
// anew, and would wait for the lock this call is holding.
void NotificationSchedule::Update(
    const std::function<bool(std::vector<ScheduledNotification>&)>& change) {
  // The folder must exist first, as the lock file is created inside it.
  if (auto error = FileSystem::CreateDirectory(folder_)) {
    log_.Error("The notification schedule's folder cannot be made: " + *error);
    return;
  }
  FileLock lock(lockPath_);
  std::vector<ScheduledNotification> entries = Load();
  if (!change(entries))
    return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.id < b.id; });
  // Entries are sorted by id by now, so the cut goes by id and not by fire time. With 1030 entries
  // the last 6 are dropped.
  if (entries.size() > kMaxEntries) {
    log_.Warning("The notification schedule is full; the " +
                 std::to_string(entries.size() - kMaxEntries) +
                 " with the highest ids are dropped");
    entries.resize(kMaxEntries);
  }
  if (auto error = FileSystem::WriteFileAtomic(path_, Format(entries)))
    log_.Error("The notification schedule cannot be written: " + *error);
}

}  // namespace eggfall
