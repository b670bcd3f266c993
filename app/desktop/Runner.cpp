#include "desktop/Runner.h"

#include <cstdio>
#include <memory>
#include <string>

#include "desktop/DeliverNotifications.h"
#include "desktop/ReplayFile.h"
#include "game/GameData.h"
#include "game/record/RunRecorder.h"
#include "platform/ads/HouseAdScreens.h"
#include "platform/ads/HouseAds.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/audio/desktop/SfmlAudioOutput.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/QuitSignals.h"
#include "platform/device/SystemDevice.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "platform/identity/FilePlayerKey.h"
#include "platform/notifications/desktop/DesktopNotifications.h"
#include "platform/render/Camera.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/DesktopBackend.h"
#include "platform/render/desktop/FrostPass.h"
#include "platform/social/DesktopSocialNetwork.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/web/WebClient.h"
#include "playfield/FrostEffect.h"
#include "playfield/Spawner.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"
#include "scene/GamesCatalog.h"
#include "scene/ProvenRuns.h"
#include "services/AdManager.h"

namespace eggfall {

namespace {
// The window's frost pass follows the frost component on the main camera.
bool ReadFrost(const Scene& scene, FrostSettings& out) {
  const Camera* camera = Camera::Main(scene);
  const FrostEffect* frost = camera ? camera->gameObject().GetComponent<FrostEffect>() : nullptr;
  if (!frost || !frost->isActiveAndEnabled())
    return false;
  out.blendAmount = frost->BlendAmount();
  out.edgeSharpness = frost->EdgeSharpness;
  out.seeThroughness = frost->seethroughness;
  out.distortion = frost->distortion;
  out.frost = frost->Frost;
  out.normals = frost->FrostNormals;
  out.shader = frost->Shader;
  return true;
}
}  // namespace

int RunGame(const RunOptions& options) {
  if (options.help) {
    std::fputs(RunUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("eggfall %s\n", EGGFALL_VERSION);
    return 0;
  }

  if (!options.replayFile.empty())
    return ReplayFile(options);

  // Before anything is logged: a player without a display gets one line.
  // (Delivering notifications needs no window; "Play" then checks again.)
  if (!options.headless && !options.deliverNotifications && !DesktopBackend::DisplayAvailable()) {
    std::fputs("eggfall: no display; use --headless\n", stderr);
    return 2;
  }

  // Ctrl+C, kill and a logout end the game through its quit moment too.
  QuitSignals::Install();
  Log log;
  Settings settings;
  if (!options.settingsFile.empty()) {
    if (auto error = settings.LoadFile(options.settingsFile)) {
      std::fprintf(stderr, "eggfall: %s\n", error->c_str());
      return 2;
    }
  }
  settings.ApplyEnvironment();
  // Delivery never talks to the game server, so it has nothing to report
  // about its settings.
  if (options.deliverNotifications)
    return DeliverNotifications(options, settings, log);
  settings.Report(log);
  log.Info("Assets from " + settings.assetsDir);

  SystemDevice device(log);
  // Offline unless some network is up, or the game server is this machine.
  device.UseSystemReachability(settings.serverUrl);
  Services services;
  services.log = &log;
  services.device = &device;
  services.settings = &settings;
  // Headless runs have no finger: the pointer is scripted (by the bot, if any).
  ScriptedPointer pointer;
  services.pointer = &pointer;
  Autoplay bot(pointer);
  if (options.mischief)
    bot.EnableMischief(options.seed.value_or(1));
  // A private front's CA, when the settings name one.
  CurlWebClient web(settings.serverCaFile);
  services.web = &web;
  // The player's own key, made on this device and kept in its data folder:
  // it signs the requests that make the player's id theirs.
  std::unique_ptr<FilePlayerKey> playerKey =
      FilePlayerKey::Open(FileSystem::Join(device.persistentDataPath(), "player.key"), log);
  services.playerKey = playerKey.get();
  // Headless runs are silent but remember what was played.
  RecordingAudioOutput silent;
  services.audio = &silent;

  // The local notifications: scheduled in a file of the data folder, shown
  // through the desktop's notification service when due.
  DesktopNotifications notifications(log, device, device.persistentDataPath(), settings.assetsDir);
  if (options.notificationId)
    notifications.SetLaunchIntent(*options.notificationId);
  services.notifications = &notifications;

  // The outside services' own screens (sign-in, ads, dialogs) sit over the
  // game; the window draws them, and both loops step them.
  OverlayStack overlays;
  // House ads stand in for the ads SDK: the banner strip under the
  // full-screen ads, both over the game.
  HouseAds houseAds(log);
  services.ads = &houseAds;
  overlays.Add(houseAds.bannerStrip());
  overlays.Add(houseAds.fullScreen());
  bot.SetAds(&houseAds);

  // Game services: sign-in, scores and achievements kept in the data folder.
  DesktopGameServices gameServices(
      log, GamesCatalog(settings),
      FileSystem::Join(device.persistentDataPath(), "gameservices.json"));
  gameServices.AddScreensTo(overlays);
  services.gameServices = &gameServices;

  // The social network's sign-in and dialogs are screens in the window;
  // without one (or with the bot playing) nobody is there to answer them.
  DesktopSocialNetwork social(log, {device.persistentDataPath(), settings.serverUrl,
                                    !options.headless && !options.autoplay});
  services.social = &social;
  overlays.Add(social.signInScreen());
  overlays.Add(social.dialogScreen());

  // The window, when there is one: its mouse (unless the bot plays), its
  // sound and its font replace the headless ones.
  AssetRegistry assets(settings.assetsDir, log, AssetRegistry::DefaultStrict());
  // Made only for a window: headless runs (CI, soak runs) have no display.
  std::unique_ptr<DesktopBackend> desktopWindow;
  DesktopBackend::Options window;
  if (!options.headless) {
    desktopWindow = std::make_unique<DesktopBackend>(log, device, assets);
    DesktopBackend& desktop = *desktopWindow;
    window.frames = options.frames;
    window.screenshotPath = options.screenshot;
    window.fixedStep = options.fixedStep;
    window.frost = ReadFrost;
    window.afterFrame = [&](Scene&) {
      if (options.autoplay)
        bot.AfterFrame();
    };
    window.overlays = &overlays;
    if (!desktop.Open(window))
      return 2;
    if (!options.autoplay)
      services.pointer = &desktop.pointer();
    if (SfmlAudioOutput::DeviceAvailable())
      services.audio = &desktop.audio();
    else
      log.Warning("No sound device could be opened; the game plays silently");
    services.textLayout = desktop.textLayout();
  } else if (!options.screenshot.empty()) {
    log.Warning("--screenshot needs the window; nothing is written in a headless run");
  }

  // Every run is recorded from what the game read: the pointer the scene
  // sees is the recorder's, sampled from the finger, mouse or bot once a
  // frame. The data folder keeps the last runs and the best.
  RunRecorder recorder;
  recorder.SetPointerSource(services.pointer);
  services.pointer = &recorder.pointer();
  if (options.seed)
    recorder.SeedLocalSeeds(*options.seed);
  if (auto problem =
          recorder.SetArchiveFolder(FileSystem::Join(device.persistentDataPath(), "runs")))
    log.Warning("Kept runs: " + *problem);
  // Online runs are seeded by the server's tickets and their records sent.
  ConnectProvenRuns(recorder);

  // The player record lives as long as the app, across scene reloads.
  GameData gameData = GameData::ProjectDefaults();
  GameContext context;
  context.gameData = &gameData;
  Scene scene(services, [&](Scene& sc) { BuildGameScene(sc, context); });
  scene.AddSystem(std::make_unique<WebSystem>(web));
  scene.AddSystem(std::make_unique<GameServicesSystem>(gameServices));
  scene.AddSystem(std::make_unique<NotificationSystem>(notifications));
  scene.AddSystem(std::make_unique<SocialSystem>(social.completions()));
  scene.AddSystem(std::make_unique<HouseAdsSystem>(houseAds));
  // A full-screen ad sends the app to the background, as on a phone.
  houseAds.SetAppPauseHook([&scene](bool paused) { scene.AppPause(paused); });
  scene.Load();
  if (options.seed && Spawner::Instance)
    Spawner::Instance->Seed(*options.seed);
  if (options.seed && AdManager::Instance)
    AdManager::Instance->Seed(*options.seed);
  auto beforeFrame = [&](Scene& sc) {
    if (options.autoplay)
      bot.BeforeFrame(sc);
    pointer.BeginFrame();
  };
  if (options.headless) {
    // Taps reach the screen controls as in the window: a press and a
    // release on a button's rectangle click it.
    UiLayout layout;
    UiInput input;
    FrameLoopOptions loop;
    loop.frames = options.frames;
    loop.beforeFrame = [&](Scene& sc) {
      beforeFrame(sc);
      recorder.SamplePointer(sc);
      input.Update(recorder.pointer(), layout, sc, device.screenSize());
      // The loop's fixed step is a whole number of record ticks already.
      recorder.BeginFrame(sc, loop.frameTime);
    };
    loop.afterFrame = [&](Scene&) {
      if (options.autoplay)
        bot.AfterFrame();
      overlays.Step(loop.frameTime);
    };
    RunHeadless(scene, device, loop);
  } else {
    desktopWindow->SetBeforeFrame([&](Scene& sc) {
      beforeFrame(sc);
      recorder.SamplePointer(sc);
    });
    desktopWindow->SetFrameTime(
        [&](Scene& sc, float measured) { return recorder.BeginFrame(sc, measured); });
    desktopWindow->Run(scene);
  }
  if (QuitSignals::Received())
    log.Info(std::string("Quit asked for by ") + QuitSignals::ReceivedName() +
             "; the game quit the ordinary way");
  if (options.autoplay)
    log.Info("Autoplay => " + std::to_string(bot.runsStarted()) + " runs, best score " +
             std::to_string(bot.bestScore()) + ", " + std::to_string(bot.continues()) +
             " continues, " + std::to_string(bot.headStarts()) + " head starts, " +
             std::to_string(bot.ticketsUsed()) + " tickets used, " +
             std::to_string(gameData.continueTicket) + " tickets at quit");
  if (options.autoplay && options.mischief)
    log.Info("Autoplay mischief => " + std::to_string(bot.pauses()) + " pauses, " +
             std::to_string(bot.pausesInResumeCountdown()) + " in a resume countdown, " +
             std::to_string(bot.runsLeftDuringEvents()) + " runs left during events, " +
             std::to_string(bot.faults()) + " faults");
  // Uploads started by the quit moment get a short grace to reach the server.
  web.Drain(2.0);
  return 0;
}

}  // namespace eggfall
