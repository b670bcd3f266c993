#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Math.h"

namespace eggfall {

enum class RuntimePlatform { Desktop, Android, IPhone };

enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

/// The device's local date and time, as the player's clock shows it.
struct LocalDateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

/// Device and app services. Every call returns at once; nothing throws.
class Device {
 public:
  virtual ~Device() = default;

  virtual RuntimePlatform platform() const = 0;
  /// Screen (or window) size in pixels.
  virtual Vector2 screenSize() const = 0;
  /// Asks the platform to open the address, normally in the browser.
  virtual void OpenUrl(const std::string& url) = 0;
  /// Asks the app to close after the current frame.
  virtual void Quit() = 0;
  virtual bool quitRequested() const = 0;
  /// The app's persistent data folder ("$XDG_DATA_HOME/eggfall" on the desktop).
  virtual std::string persistentDataPath() const = 0;
  virtual NetworkReachability internetReachability() const = 0;
  /// The system language's English name ("English", "Turkish", ...).
  virtual std::string systemLanguage() const = 0;
  virtual LocalDateTime localNow() const = 0;
  /// Milliseconds since 1970 UTC by the device's clock: when the player's
  /// key signed a statement the server takes only near its time.
  virtual std::int64_t unixTimeMs() const = 0;
  /// A short vibration.
  virtual void Vibrate() = 0;
};

}  // namespace eggfall
