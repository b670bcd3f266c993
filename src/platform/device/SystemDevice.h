#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"

namespace eggfall {

class Log;

/// The desktop's and the headless runner's device: real clock, real data
/// folder, locale from the environment. Screen size, reachability and the
/// platform can be set (a desktop window sets its size; tests and the
/// headless runner set what they need). Vibration and opened addresses are
/// logged and remembered, so tests can read them.
class SystemDevice : public Device {
 public:
  explicit SystemDevice(Log& log);

  RuntimePlatform platform() const override { return platform_; }
  Vector2 screenSize() const override { return screenSize_; }
  void OpenUrl(const std::string& url) override;
  void Quit() override { quitRequested_ = true; }
  /// Asked for by the app or by a quit signal (see QuitSignals).
  bool quitRequested() const override;
  std::string persistentDataPath() const override { return dataPath_; }
  NetworkReachability internetReachability() const override;
  std::string systemLanguage() const override { return language_; }
  LocalDateTime localNow() const override;
  std::int64_t unixTimeMs() const override;
  void Vibrate() override;

  void SetPlatform(RuntimePlatform p) { platform_ = p; }
  void SetScreenSize(Vector2 size) { screenSize_ = size; }
  void SetPersistentDataPath(std::string path) { dataPath_ = std::move(path); }
  /// Fixes the reachability (tests); leaves the system's reachability.
  void SetInternetReachability(NetworkReachability r) {
    reachability_ = r;
    systemReachability_ = false;
  }
  /// Follows the machine: connected while an interface other than loopback
  /// is up, or always when `serverUrl` names this machine (a local game
  /// server needs no network). Until then the fixed value holds (connected).
  void UseSystemReachability(const std::string& serverUrl);
  void SetSystemLanguage(std::string language) { language_ = std::move(language); }
  /// Freezes the local clock at `now` (tests); nullopt goes back to the real
  /// clock.
  void SetLocalNow(std::optional<LocalDateTime> now) { fixedNow_ = now; }
  /// Opening addresses for real (xdg-open) is off by default; the desktop
  /// window turns it on.
  void SetOpenUrlsForReal(bool on) { openForReal_ = on; }

  int vibrations() const { return vibrations_; }
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  /// "$XDG_DATA_HOME/eggfall", or "$HOME/.local/share/eggfall".
  static std::string DefaultDataPath();
  /// The English name of the language in LC_ALL, LC_MESSAGES or LANG
  /// ("tr_TR.UTF-8" gives "Turkish"); "English" when unset or unknown.
  static std::string LanguageFromEnvironment();

 private:
  Log& log_;
  RuntimePlatform platform_ = RuntimePlatform::Desktop;
  Vector2 screenSize_{1080, 1920};
  bool quitRequested_ = false;
  bool openForReal_ = false;
  std::string dataPath_;
  NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalArea;
  bool systemReachability_ = false;
  bool serverOnThisMachine_ = false;
  // The interfaces are looked at no more than once a second: the watch asks
  // every frame.
  mutable double interfacesCheckedAt_ = -1;
  mutable bool interfaceUp_ = false;
  std::string language_;
  std::optional<LocalDateTime> fixedNow_;
  int vibrations_ = 0;
  std::vector<std::string> openedUrls_;
};

}  // namespace eggfall
