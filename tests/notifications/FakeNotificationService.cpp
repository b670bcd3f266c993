/*
 * Answers the desktop notification interface on D-Bus from a background thread, so tests can see
 * what a client asked for and act as the user. The static handlers run on that thread and record
 * calls, mostly under the mutex, and the accessors copy the lists out. Press, Expire and Dismiss
 * only queue work, which Run turns into signals, so the bus connection is used by one thread
 * alone.
 */
#include "FakeNotificationService.h"

#include <chrono>

namespace eggfall::test {

namespace {
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// The method and signal table of the service, as the freedesktop
// org.freedesktop.Notifications interface defines it.
const sd_bus_vtable* Table(sd_bus_message_handler_t notify, sd_bus_message_handler_t caps,
                           sd_bus_message_handler_t close, sd_bus_message_handler_t info) {
  // Static because sd-bus keeps a pointer to the table after registration. It is filled on the
  // first call, so later calls return the same handlers whatever they pass.
  static const sd_bus_vtable table[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("GetCapabilities", "", "as", caps, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("CloseNotification", "u", "", close, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("GetServerInformation", "", "ssss", info, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
      SD_BUS_SIGNAL("ActionInvoked", "us", 0),
      SD_BUS_VTABLE_END};
  return table;
}
}  // namespace

FakeNotificationService::FakeNotificationService(std::optional<std::string> autoPress)
    : autoPress_(std::move(autoPress)) {
  thread_ = std::thread([this] { Run(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A failed setup ends the wait early. ready_ turns true only after the bus name is owned, so a
  // client started then can reach the service.
  while (!ready_ && !failed_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

FakeNotificationService::~FakeNotificationService() {
  // Run checks the flag on each pass and waits at most 10 ms in between, so the join is short.
  // After a failed setup the thread has returned but still has to be joined.
  stop_ = true;
  thread_.join();
}

void FakeNotificationService::Run() {
  if (sd_bus_open_user(&bus_) < 0) {
    failed_ = true;
    return;
  }
  sd_bus_slot* slot = nullptr;
  // The object is registered before the name is requested, so no client finds the name without its
  // methods. Passing this makes it the self argument of the handlers.
  if (sd_bus_add_object_vtable(bus_, &slot, kPath, kInterface,
                               Table(&Notify, &Capabilities, &Close, &Information), this) < 0 ||
      sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0) < 0) {
    failed_ = true;
    sd_bus_flush_close_unref(bus_);
    return;
  }
  ready_ = true;
  while (!stop_) {
    // Incoming calls come first: Notify queues an automatic press here, so its reply with the id
    // precedes the ActionInvoked signal naming that id.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    std::vector<std::pair<std::uint32_t, std::string>> presses;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> closings;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Swapping empties both queues and frees the lock before signals go out. An Expire and a
      // Press taken in the same pass arrive as closing, then press.
      presses.swap(presses_);
      closings.swap(closings_);
    }
    for (const auto& [id, reason] : closings)
      sd_bus_emit_signal(bus_, kPath, kInterface, "NotificationClosed", "uu", id, reason);
    for (const auto& [id, action] : presses)
      sd_bus_emit_signal(bus_, kPath, kInterface, "ActionInvoked", "us", id, action.c_str());
    sd_bus_flush(bus_);
    // The timeout is in microseconds, so 10 ms. Queuing a press does not wake this wait.
    sd_bus_wait(bus_, 10'000);
  }
  sd_bus_slot_unref(slot);
  sd_bus_flush_close_unref(bus_);
}

int FakeNotificationService::Notify(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* service = static_cast<FakeNotificationService*>(self);
  Notice n;
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  std::uint32_t replaces = 0;
  int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
  if (r < 0)
    return r;
  n.appName = app;
  n.appIcon = icon;
  n.summary = summary;
  n.body = body;
  char** actions = nullptr;
  if ((r = sd_bus_message_read_strv(m, &actions)) < 0)
    return r;
  // The caller owns the array and its strings, so each is copied and freed here.
  for (char** a = actions; a && *a; ++a) {
    n.actions.push_back(*a);
    free(*a);
  }
  free(actions);
  if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0)
    return r;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    sd_bus_message_read(m, "s", &key);
    const std::string name = key ? key : "";
    const char* contents = nullptr;
    char type = 0;
    // For a variant this yields the signature of its content. Values other than text must still be
    // skipped, or the entry could not be left with data unread.
    sd_bus_message_peek_type(m, &type, &contents);
    if (contents && std::string(contents) == "s") {
      const char* value = nullptr;
      sd_bus_message_read(m, "v", "s", &value);
      n.hints[name] = value ? value : "";
    } else {
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  std::int32_t timeout = 0;
  sd_bus_message_read(m, "i", &timeout);
  {
    std::lock_guard<std::mutex> lock(service->mutex_);
    // Ids count up from 40. A request that replaces an earlier notice is recorded as a new one
    // too.
    n.id = service->nextId_++;
    service->notices_.push_back(n);
    if (service->autoPress_)
      service->presses_.emplace_back(n.id, *service->autoPress_);
  }
  return sd_bus_reply_method_return(m, "u", n.id);
}

int FakeNotificationService::Capabilities(sd_bus_message* m, void* self, sd_bus_error*) {
  ++static_cast<FakeNotificationService*>(self)->capabilityCalls_;
  return sd_bus_reply_method_return(m, "as", 4, "actions", "body", "body-markup", "icon-static");
}

int FakeNotificationService::Close(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* service = static_cast<FakeNotificationService*>(self);
  std::uint32_t id = 0;
  sd_bus_message_read(m, "u", &id);
  {
    std::lock_guard<std::mutex> lock(service->mutex_);
    service->closed_.push_back(id);
  }
  // Already on the service's thread, so the signal needs no queue. Reason 3 means closed by this
  // call, for known and unknown ids alike.
  sd_bus_emit_signal(service->bus_, kPath, kInterface, "NotificationClosed", "uu", id, 3u);
  return sd_bus_reply_method_return(m, "");
}

int FakeNotificationService::Information(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "ssss", "eggfall-test", "eggfall", "1", "1.2");
}

std::vector<FakeNotificationService::Notice> FakeNotificationService::notices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_;
}

std::vector<std::uint32_t> FakeNotificationService::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void FakeNotificationService::Press(std::uint32_t id, const std::string& action) {
  std::lock_guard<std::mutex> lock(mutex_);
  presses_.emplace_back(id, action);
}

void FakeNotificationService::Expire(std::uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  closings_.emplace_back(id, 1u);
}

void FakeNotificationService::Dismiss(std::uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  closings_.emplace_back(id, 2u);
}

bool FakeNotificationService::WaitForNotices(std::size_t count, double seconds) const {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    if (notices().size() >= count)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace eggfall::test
