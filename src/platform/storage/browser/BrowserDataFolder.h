#pragma once

#include <functional>
#include <string>

namespace eggfall {

class Log;

/// The game's data folder in the browser: a folder of the page's in-memory
/// file system, loaded from the browser's IndexedDB store before the game
/// starts and written back to it after every file the game saves (each one
/// written atomically in memory first, as on the desktop, so the store
/// only ever receives whole files). A write-back asked for while one runs
/// follows it.
class BrowserDataFolder {
 public:
  /// Mounts the store at `path` and loads it; `ready` runs once it is
  /// loaded (with false when the browser refused the store: the game then
  /// plays with a folder that lasts as long as the page).
  static void Open(const std::string& path, Log& log, std::function<void(bool)> ready);
  /// Writes the folder back to the store now (or after the running one).
  static void Sync();
  /// Write-backs finished so far (the tests wait on it through the page).
  static int syncsDone();
};

}  // namespace eggfall
