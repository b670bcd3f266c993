/*
 * Talks to the desktop's notification service through sd-bus without blocking on replies. The
 * first call that needs the bus connects, subscribes to the service's two signals and asks for its
 * capabilities; notices shown before that answer wait in a queue. Each one then becomes a Notify
 * call whose reply yields the service's id, and that id maps later signals back to the game's id.
 * Replies and signals are dispatched only from Process, directly or through Wait, so an owner that
 * stops calling them hears nothing.
 */
#include "platform/notifications/desktop/FreedesktopNotifier.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"

namespace eggfall {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "Eggfall";
// The installed desktop file's name, without ".desktop".
constexpr const char* kDesktopEntry = "org.eggfall.Eggfall";
// NotificationClosed's reason for a popup that timed out.
constexpr std::uint32_t kExpired = 1;

// Either part of the error may be null, so each is tested before a string is built from it.
std::string ErrorText(sd_bus_message* reply) {
  const sd_bus_error* e = sd_bus_message_get_error(reply);
  if (!e)
    return "unknown error";
  return std::string(e->name ? e->name : "") + (e->message ? std::string(": ") + e->message : "");
}
}  // namespace

// One Notify call in flight. The bus holds its raw address as callback data, so it lives behind a
// unique_ptr and stays put when calls_ grows.
struct FreedesktopNotifier::Call {
  FreedesktopNotifier* self = nullptr;
  DesktopNotice notice;
  std::function<void(std::uint32_t)> shown;
  std::function<void()> notShown;
  sd_bus_slot* slot = nullptr;
  bool answered = false;
};

// C-style entry points for sd-bus: each casts the user data back to the pointer given at
// registration. Returning 0 reports no error and lets other handlers see the same message.
struct NotifierCallbacks {
  static int Capabilities(sd_bus_message* m, void* self, sd_bus_error*) {
    static_cast<FreedesktopNotifier*>(self)->HandleCapabilities(m);
    return 0;
  }
  static int NotifyReply(sd_bus_message* m, void* call, sd_bus_error*) {
    auto* c = static_cast<FreedesktopNotifier::Call*>(call);
    c->self->HandleNotifyReply(m, *c);
    return 0;
  }
  static int ActionInvoked(sd_bus_message* m, void* self, sd_bus_error*) {
    static_cast<FreedesktopNotifier*>(self)->HandleSignal(m, true);
    return 0;
  }
  static int Closed(sd_bus_message* m, void* self, sd_bus_error*) {
    static_cast<FreedesktopNotifier*>(self)->HandleSignal(m, false);
    return 0;
  }
};

// One pass over the input, so the ampersands it inserts are not escaped again: "a<b & c" becomes
// "a&lt;b &amp; c".
std::string EscapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

FreedesktopNotifier::FreedesktopNotifier(Log& log) : log_(log) {}

FreedesktopNotifier::~FreedesktopNotifier() {
  // Slots first: their callbacks point at this object and its calls.
  for (sd_bus_slot* slot : slots_)
    sd_bus_slot_unref(slot);
  // Calls still unanswered are dropped here without running shown or notShown.
  for (auto& call : calls_)
    sd_bus_slot_unref(call->slot);
  // Flushing sends what is still buffered, such as a CloseNotification issued just before exit.
  if (bus_)
    sd_bus_flush_close_unref(bus_);
}

bool FreedesktopNotifier::connected() {
  return Connect();
}

bool FreedesktopNotifier::Connect() {
  // One attempt per object: after a failure each later call returns false at once, without trying
  // the bus again.
  if (tried_)
    return bus_ != nullptr;
  tried_ = true;
  int r = sd_bus_open_user(&bus_);
  if (r < 0) {
    bus_ = nullptr;
    log_.Info("No session bus (" + std::string(strerror(-r)) +
              "): notifications are not shown on the desktop");
    return false;
  }
  sd_bus_slot* slot = nullptr;
  // The null sender accepts this signal from anyone on the bus; HandleSignal filters by the ids in
  // open_.
  if (sd_bus_match_signal(bus_, &slot, nullptr, kPath, kInterface, "ActionInvoked",
                          NotifierCallbacks::ActionInvoked, this) >= 0)
    slots_.push_back(slot);
  if (sd_bus_match_signal(bus_, &slot, nullptr, kPath, kInterface, "NotificationClosed",
                          NotifierCallbacks::Closed, this) >= 0)
    slots_.push_back(slot);
  // Whether the body may hold markup decides how texts are sent, so notices
  // wait for this answer.
  r = sd_bus_call_method_async(bus_, &slot, kService, kPath, kInterface, "GetCapabilities",
                               NotifierCallbacks::Capabilities, this, "");
  // If the question cannot even be sent, no answer will come to release the queue, so notices go
  // out at once with their text unescaped.
  if (r >= 0)
    slots_.push_back(slot);
  else
    capabilitiesKnown_ = true;
  return true;
}

void FreedesktopNotifier::HandleCapabilities(sd_bus_message* reply) {
  capabilitiesKnown_ = true;
  // An error still leads to the flush below: each queued notice is then sent and gets its own
  // reply, which runs its shown or notShown.
  if (sd_bus_message_is_method_error(reply, nullptr)) {
    log_.Info("No notification service on the session bus (" + ErrorText(reply) + ")");
  } else {
    char** caps = nullptr;
    if (sd_bus_message_read_strv(reply, &caps) >= 0 && caps) {
      for (char** c = caps; *c; ++c) {
        if (std::string(*c) == "body-markup")
          bodyMarkup_ = true;
        // The string list belongs to the caller: each entry is freed, then the array.
        free(*c);
      }
      free(caps);
    }
  }
  FlushQueued();
}

// With no bus, or when sending fails, notShown runs before this returns, so callers must be ready
// for it inside the call.
void FreedesktopNotifier::Show(const DesktopNotice& notice,
                               std::function<void(std::uint32_t)> shown,
                               std::function<void()> notShown) {
  if (!Connect()) {
    log_.Info("Notification " + std::to_string(notice.notificationId) + " \"" + notice.title +
              "\" is due; no session bus to show it on");
    if (notShown)
      notShown();
    return;
  }
  Queued queued{notice, std::move(shown), std::move(notShown)};
  if (!capabilitiesKnown_) {
    queued_.push_back(std::move(queued));
    return;
  }
  SendNotify(std::move(queued));
}

void FreedesktopNotifier::FlushQueued() {
  auto queued = std::move(queued_);
  queued_.clear();
  for (auto& q : queued)
    SendNotify(std::move(q));
}

// After the first failing step r stays negative and the later ones are skipped, so one check at
// the end covers them all.
void FreedesktopNotifier::SendNotify(Queued queued) {
  const DesktopNotice& notice = queued.notice;
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &m, kService, kPath, kInterface, "Notify");
  const std::string body = bodyMarkup_ ? EscapeMarkup(notice.text) : notice.text;
  // The 0 is the id of a notice to replace, meaning this is a new one.
  if (r >= 0)
    r = sd_bus_message_append(m, "susss", kAppName, 0u, notice.iconPath.c_str(),
                              notice.title.c_str(), body.c_str());
  // "default" is a click on the notice itself: it plays too.
  if (r >= 0)
    r = sd_bus_message_append(m, "as", 4, "default", kPlayLabel, kPlayAction, kPlayLabel);
  if (r >= 0)
    r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0 && !notice.imagePath.empty())
    r = sd_bus_message_append(m, "{sv}", "image-path", "s", notice.imagePath.c_str());
  if (r >= 0)
    r = sd_bus_message_append(m, "{sv}", "desktop-entry", "s", kDesktopEntry);
  if (r >= 0)
    r = sd_bus_message_close_container(m);
  // -1 leaves the display time to the service.
  if (r >= 0)
    r = sd_bus_message_append(m, "i", -1);
  auto call = std::make_unique<Call>();
  call->self = this;
  call->notice = notice;
  call->shown = std::move(queued.shown);
  call->notShown = std::move(queued.notShown);
  if (r >= 0)
    r = sd_bus_call_async(bus_, &call->slot, m, NotifierCallbacks::NotifyReply, call.get(), 0);
  // The pending call keeps its own reference to the message; unref also accepts null, as when
  // creation failed.
  sd_bus_message_unref(m);
  if (r < 0) {
    log_.Warning("Notification " + std::to_string(notice.notificationId) +
                 " could not be sent to the notification service: " + strerror(-r));
    if (call->notShown)
      call->notShown();
    return;
  }
  calls_.push_back(std::move(call));
}

void FreedesktopNotifier::HandleNotifyReply(sd_bus_message* reply, Call& call) {
  // Only marked here, since this Call is still in use by its own callback; Process frees it
  // afterwards.
  call.answered = true;
  const int id = call.notice.notificationId;
  if (sd_bus_message_is_method_error(reply, nullptr)) {
    log_.Info("Notification " + std::to_string(id) + " \"" + call.notice.title +
              "\" is due; the notification service did not show it (" + ErrorText(reply) + ")");
    if (call.notShown)
      call.notShown();
    return;
  }
  std::uint32_t serviceId = 0;
  if (sd_bus_message_read(reply, "u", &serviceId) < 0) {
    if (call.notShown)
      call.notShown();
    return;
  }
  // Recorded before shown runs, so that callback can already pass the id to Close.
  open_[serviceId] = id;
  log_.Info("Notification " + std::to_string(id) + " \"" + call.notice.title +
            "\" is shown on the desktop");
  if (call.shown)
    call.shown(serviceId);
}

void FreedesktopNotifier::HandleSignal(sd_bus_message* message, bool invoked) {
  std::uint32_t serviceId = 0;
  const char* action = nullptr;
  std::uint32_t reason = 0;
  int r = invoked ? sd_bus_message_read(message, "us", &serviceId, &action)
                  : sd_bus_message_read(message, "uu", &serviceId, &reason);
  auto it = open_.find(serviceId);
  if (r < 0 || it == open_.end())
    return;  // another program's notice
  const int id = it->second;
  // Playing leaves the entry in open_; only a closing signal or Close removes it.
  if (invoked) {
    const std::string key = action ? action : "";
    if ((key == kPlayAction || key == "default") && onPlay)
      onPlay(id);
  } else if (reason != kExpired) {
    // Reason 1 keeps the entry, 2 removes it. Erasing comes first, so onClosed sees open() already
    // lowered.
    open_.erase(it);
    if (onClosed)
      onClosed(id);
  }
}

// Nothing asks the service whether the notice still exists, so it counts as open until a closing
// signal arrives or Close is called.
void FreedesktopNotifier::Adopt(std::uint32_t serviceId, int notificationId) {
  if (serviceId == 0 || !Connect())
    return;
  open_[serviceId] = notificationId;
}

void FreedesktopNotifier::Close(std::uint32_t serviceId) {
  if (!Connect() || serviceId == 0)
    return;
  // A floating slot: nobody waits for this answer.
  sd_bus_call_method_async(bus_, nullptr, kService, kPath, kInterface, "CloseNotification", nullptr,
                           nullptr, "u", serviceId);
  // Forgotten at once, so the closing signal that follows finds no entry and onClosed does not
  // run.
  open_.erase(serviceId);
}

void FreedesktopNotifier::Process() {
  if (!bus_)
    return;
  // Each pass handles at most one message; the bound keeps heavy traffic from holding up a frame,
  // and the rest waits for the next call.
  for (int i = 0; i < 256; ++i) {
    int r = sd_bus_process(bus_, nullptr);
    if (r <= 0)
      break;
  }
  // Answered calls are done with.
  auto done = std::remove_if(calls_.begin(), calls_.end(), [](const auto& c) {
    if (c->answered)
      sd_bus_slot_unref(c->slot);
    return c->answered;
  });
  calls_.erase(done, calls_.end());
}

// sd-bus takes microseconds: 0.5 becomes 500000, and a negative time counts as 0.
void FreedesktopNotifier::Wait(double seconds) {
  if (!bus_)
    return;
  Process();
  sd_bus_wait(bus_, static_cast<std::uint64_t>(std::max(0.0, seconds) * 1e6));
  Process();
}

// Also counts notices still queued for the capabilities answer: one queued, one unanswered and two
// open give 4.
int FreedesktopNotifier::pending() const {
  int waiting = static_cast<int>(queued_.size());
  for (const auto& c : calls_)
    if (!c->answered)
      ++waiting;
  return waiting + static_cast<int>(open_.size());
}

}  // namespace eggfall
