/*
 * Keeps the data folder in step with the browser's IndexedDB through Emscripten's FS.syncfs, which
 * finishes later and reports back through the exported C functions. Opening loads the folder and
 * then hooks file changes, so that each asks for a write-back. One write-back runs at a time, and
 * requests made meanwhile share a single follow-up.
 */
#include "platform/storage/browser/BrowserDataFolder.h"

#include <emscripten.h>

#include "platform/core/Log.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

namespace {
struct State {
  Log* log = nullptr;
  std::function<void(bool)> ready;
  bool syncing = false;
  bool again = false;
  int done = 0;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void eggfall_data_loaded(int ok) {
  State& s = state();
  if (!ok && s.log)
    s.log->Warning("The browser's store could not be read; saves last as long as the page");
  if (auto ready = std::move(s.ready))
    ready(ok != 0);
}

EMSCRIPTEN_KEEPALIVE void eggfall_data_synced(int ok) {
  State& s = state();
  // Has to be cleared before the follow-up below, or Sync would only set the flag again and start
  // nothing.
  s.syncing = false;
  ++s.done;
  if (!ok && s.log)
    s.log->Warning("The data folder could not be written back to the browser's store");
  if (s.again) {
    s.again = false;
    BrowserDataFolder::Sync();
  }
}

EMSCRIPTEN_KEEPALIVE int eggfall_data_syncs_done() {
  return state().done;
}
}

void BrowserDataFolder::Open(const std::string& path, Log& log, std::function<void(bool)> ready) {
  State& s = state();
  s.log = &log;
  s.ready = std::move(ready);
  FileSystem::CreateDirectory(path);
  // clang-format off
  EM_ASM({
    var path = UTF8ToString($0);
    try {
      FS.mount(IDBFS, {}, path);
    } catch (e) {
      console.warn('IndexedDB store not mounted: ' + e);
      // Reports the failed mount as a failed load, so the ready callback still runs.
      Module._eggfall_data_loaded(0);
      return;
    }
    FS.syncfs(true, function(error) {
      if (error) console.warn('IndexedDB store not read: ' + error);
      Module._eggfall_data_loaded(error ? 0 : 1);
    });
  }, path.c_str());
  // clang-format on
  FileSystem::OnChange([](const std::string&) { Sync(); });
}

void BrowserDataFolder::Sync() {
  State& s = state();
  if (s.syncing) {
    // The running write-back may already have passed the file that changed, so another is needed;
    // three requests here still lead to one.
    s.again = true;
    return;
  }
  s.syncing = true;
  // clang-format off
  EM_ASM({
    FS.syncfs(false, function(error) {
      if (error) console.warn('IndexedDB store not written: ' + error);
      Module._eggfall_data_synced(error ? 0 : 1);
    });
  });
  // clang-format on
}

int BrowserDataFolder::syncsDone() {
  return state().done;
}

}  // namespace eggfall
