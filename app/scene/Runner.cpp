#include "scene/Runner.h"

#include <cstdio>
#include <string>

#include "game/GameData.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/Pointer.h"
#include "platform/Scene.h"
#include "platform/Settings.h"
#include "platform/SystemDevice.h"
#include "platform/WebClient.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"

namespace eggfall {

int RunGame(const RunOptions& options) {
  if (options.help) {
    std::fputs(RunUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("eggfall %s\n", EGGFALL_VERSION);
    return 0;
  }

  Log log;
  Settings settings;
  if (!options.settingsFile.empty()) {
    if (auto error = settings.LoadFile(options.settingsFile)) {
      std::fprintf(stderr, "eggfall: %s\n", error->c_str());
      return 2;
    }
  }
  settings.ApplyEnvironment();
  settings.Report(log);

  if (!options.headless) {
    std::fputs("eggfall: this build has no desktop window yet; run with --headless\n", stderr);
    return 2;
  }

  SystemDevice device(log);
  Services services;
  services.log = &log;
  services.device = &device;
  services.settings = &settings;
  // Headless runs have no finger: the pointer is scripted (by the bot, if any).
  ScriptedPointer pointer;
  services.pointer = &pointer;
  Autoplay bot(pointer);
  CurlWebClient web;
  services.web = &web;

  // The player record lives as long as the app, across scene reloads.
  GameData gameData = GameData::ProjectDefaults();
  GameContext context;
  context.gameData = &gameData;
  Scene scene(services, [&](Scene& sc) { BuildGameScene(sc, context); });
  scene.AddSystem(std::make_unique<WebSystem>(web));
  scene.Load();
  FrameLoopOptions loop;
  loop.frames = options.frames;
  loop.beforeFrame = [&](Scene& sc) {
    if (options.autoplay)
      bot.BeforeFrame(sc);
    pointer.BeginFrame();
  };
  RunHeadless(scene, device, loop);
  if (options.autoplay)
    log.Info("Autoplay => " + std::to_string(bot.runsStarted()) + " runs, best score " +
             std::to_string(bot.bestScore()));
  // Uploads started by the quit moment get a short grace to reach the server.
  web.Drain(2.0);
  return 0;
}

}  // namespace eggfall
