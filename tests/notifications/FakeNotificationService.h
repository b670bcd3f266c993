#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace eggfall::test {

/// A small freedesktop notification service of our own on the session bus
/// (org.freedesktop.Notifications), run on a thread with its own
/// connection. It remembers every notice it is asked to show, and can press
/// an action on one as a player would.
class FakeNotificationService {
 public:
  struct Notice {
    std::uint32_t id = 0;
    std::string appName;
    std::string appIcon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints;  // the text-valued ones
  };

  /// `autoPress`: press this action on every notice right after showing it.
  explicit FakeNotificationService(std::optional<std::string> autoPress = std::nullopt);
  ~FakeNotificationService();

  bool ready() const { return ready_; }
  std::vector<Notice> notices() const;
  std::vector<std::uint32_t> closed() const;
  /// Presses `action` on notice `id` (from the service's thread).
  void Press(std::uint32_t id, const std::string& action);
  /// The popup of notice `id` timed out: NotificationClosed with reason 1
  /// (expired). The notice stays pressable, as in a desktop's history.
  void Expire(std::uint32_t id);
  /// The player dismissed notice `id`: NotificationClosed with reason 2.
  void Dismiss(std::uint32_t id);
  /// How many clients asked for the capabilities: a notifier does once it
  /// listens to the service's signals.
  int capabilityCalls() const { return capabilityCalls_; }
  /// Waits up to `seconds` until `count` notices arrived.
  bool WaitForNotices(std::size_t count, double seconds) const;

 private:
  static int Notify(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Capabilities(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Close(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Information(sd_bus_message* m, void* self, sd_bus_error* error);
  void Run();

  std::optional<std::string> autoPress_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<int> capabilityCalls_{0};
  sd_bus* bus_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Notice> notices_;
  std::vector<std::uint32_t> closed_;
  std::vector<std::pair<std::uint32_t, std::string>> presses_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> closings_;  // id, reason
  std::uint32_t nextId_ = 40;
  std::thread thread_;
};

}  // namespace eggfall::test
