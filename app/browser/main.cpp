// The game's entry on a page. The page turns its address's query into the
// command line ("?autoplay&seed=7" is "--autoplay --seed 7"), writes the
// settings the game server hands it, and calls main once the files are in.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserGame.h"
#include "platform/core/Log.h"
#include "platform/storage/browser/BrowserDataFolder.h"
#include "scene/RunOptions.h"

namespace {
std::unique_ptr<eggfall::BrowserGame> game;
eggfall::Log startLog;

void Fail(const std::string& message) {
  startLog.Error(message);
  // clang-format off
  EM_ASM({ if (Module.eggfallFailed) Module.eggfallFailed(UTF8ToString($0)); }, message.c_str());
  // clang-format on
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* eggfall_state() {
  static std::string text;
  text = game ? game->StateJson() : std::string("{}");
  return text.c_str();
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  eggfall::RunOptions options;
  if (auto error = eggfall::ParseRunOptions(args, options)) {
    Fail("eggfall: " + *error);
    return 2;
  }
  eggfall::BrowserDataFolder::Open("/data", startLog, [options](bool) {
    game = std::make_unique<eggfall::BrowserGame>(options);
    if (!game->Start()) {
      Fail("The game could not start in this browser");
      return;
    }
    // clang-format off
    EM_ASM({ if (Module.eggfallStarted) Module.eggfallStarted(); });
    // clang-format on
  });
  return 0;
}
