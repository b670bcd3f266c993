#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_message;

namespace eggfall {

class Log;

/// What to show: texts, the icon files' paths (empty for none) and our id.
struct DesktopNotice {
  int notificationId = 0;
  std::string title;
  std::string text;
  std::string iconPath;
  std::string imagePath;
};

/// The freedesktop notification service on the session bus
/// (org.freedesktop.Notifications), spoken to directly over D-Bus.
///
/// Nothing waits: calls are sent and their answers handled in `Process`,
/// which the owner calls often (every frame, or after `Wait` in the
/// delivery command). Without a session bus or without a service on it,
/// notices are logged as not shown, never as errors.
///
/// Each notice has a "Play" action; pressing it (or the notice itself)
/// calls `onPlay` with our notification id. `onClosed` is called when the
/// service takes a notice down for good. A popup that merely expired is not
/// down: desktops keep it in their history, where "Play" still works, so it
/// stays open here until it is dismissed, played or closed.
class FreedesktopNotifier {
 public:
  explicit FreedesktopNotifier(Log& log);
  ~FreedesktopNotifier();
  FreedesktopNotifier(const FreedesktopNotifier&) = delete;
  FreedesktopNotifier& operator=(const FreedesktopNotifier&) = delete;

  /// Sends the notice; `shown` runs with the service's id once it answers,
  /// `notShown` instead when there is no bus or no service took it.
  void Show(const DesktopNotice& notice, std::function<void(std::uint32_t serviceId)> shown = {},
            std::function<void()> notShown = {});
  /// Listens for the notice the service knows as `serviceId`, shown by an
  /// earlier process (the game) as our `notificationId`: "Play" on it, or
  /// its closing, is handled here as for one this notifier showed.
  void Adopt(std::uint32_t serviceId, int notificationId);
  /// Takes down the notice the service knows as `serviceId`.
  void Close(std::uint32_t serviceId);
  /// Handles every answer and signal that has arrived; returns at once.
  void Process();
  /// Waits up to `seconds` for bus traffic, then handles it.
  void Wait(double seconds);

  /// Notices sent and not yet answered, or shown and not yet closed.
  int pending() const;
  /// Shown and not yet closed (an expired popup included).
  int open() const { return static_cast<int>(open_.size()); }
  /// Whether a session bus was reached.
  bool connected();

  std::function<void(int notificationId)> onPlay;
  std::function<void(int notificationId)> onClosed;

  /// The action key of "Play", and the text shown on it.
  static constexpr const char* kPlayAction = "play";
  static constexpr const char* kPlayLabel = "Play";

 private:
  struct Call;
  struct Queued {
    DesktopNotice notice;
    std::function<void(std::uint32_t)> shown;
    std::function<void()> notShown;
  };
  bool Connect();
  void SendNotify(Queued queued);
  void FlushQueued();
  friend struct NotifierCallbacks;
  void HandleCapabilities(sd_bus_message* reply);
  void HandleNotifyReply(sd_bus_message* reply, Call& call);
  void HandleSignal(sd_bus_message* message, bool invoked);

  Log& log_;
  sd_bus* bus_ = nullptr;
  bool tried_ = false;
  bool capabilitiesKnown_ = false;
  bool bodyMarkup_ = false;
  std::vector<Queued> queued_;
  std::vector<sd_bus_slot*> slots_;
  std::vector<std::unique_ptr<Call>> calls_;
  /// Service id -> our id, for the notices on show.
  std::map<std::uint32_t, int> open_;
};

/// `text` with the characters that the service's body markup would read
/// (& < >) written as entities, so it shows as plain text.
std::string EscapeMarkup(const std::string& text);

}  // namespace eggfall
