/*
 * Puts the game together on a web page and reports its state as JSON. Start fills one table of
 * services with the objects held in Parts, opens the window, puts the recorder between the pointer
 * and the scene, then builds, loads and runs the scene. The hooks given to the window drive the
 * bot and the recorder around the frames. StateJson reads the same Parts and the game's
 * singletons, leaving out what does not exist yet.
 */
#include "browser/BrowserGame.h"

#include <nlohmann/json.hpp>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/record/RunRecorder.h"
#include "platform/ads/HouseAdScreens.h"
#include "platform/ads/HouseAds.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/SystemDevice.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "platform/render/Camera.h"
#include "platform/render/browser/BrowserAssets.h"
#include "platform/render/browser/BrowserWindow.h"
#include "platform/social/DesktopSocialNetwork.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"
#include "platform/web/browser/FetchWebClient.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"
#include "scene/Autoplay.h"
#include "scene/GameScene.h"
#include "scene/GamesCatalog.h"
#include "scene/ProvenRuns.h"
#include "server/RunProofClient.h"
#include "server/ServerManager.h"
#include "services/AdManager.h"

namespace eggfall {

namespace {
// The page's file system: the assets the page preloads, the settings the
// game server hands the page, and the data folder on the browser's store.
constexpr const char* kSettingsFile = "/settings/eggfall.conf";
}  // namespace

// Members are built in the order they are declared and destroyed in reverse, so each one must stay
// below those its constructor uses: the settings need the log and options, the window needs the
// log, device and assets.
struct BrowserGame::Parts {
  explicit Parts(const RunOptions& o)
      : options(o),
        device(log),
        bot(scripted),
        houseAds(log),
        assets(settings.assetsDir, log),
        window(log, device, assets) {}

  RunOptions options;
  Log log;
  Settings settings = LoadSettings(log, options);
  SystemDevice device;
  // Holds plain pointers to the neighbours here and owns none of them; Start fills it in.
  Services services;
  ScriptedPointer scripted;
  Autoplay bot;
  FetchWebClient web;
  RecordingAudioOutput silent;
  OverlayStack overlays;
  HouseAds houseAds;
  std::unique_ptr<DesktopGameServices> gameServices;
  std::unique_ptr<DesktopSocialNetwork> social;
  BrowserAssets assets;
  BrowserWindow window;
  RunRecorder recorder;
  GameData gameData = GameData::ProjectDefaults();
  GameContext context;
  // Null until Start makes it. Being last, it is destroyed first, while the services and systems'
  // targets it refers to still exist.
  std::unique_ptr<Scene> scene;

  // Static because it runs while Parts is still being built; it may touch only the log and options
  // passed in. A missing file leaves the defaults, and a file that fails to load is logged without
  // stopping the game. The environment is applied after the file, so its values come on top.
  static Settings LoadSettings(Log& log, const RunOptions& options) {
    Settings s;
    const std::string file = options.settingsFile.empty() ? kSettingsFile : options.settingsFile;
    if (FileSystem::FileExists(file)) {
      if (auto error = s.LoadFile(file))
        log.Error("Settings: " + *error);
    }
    s.ApplyEnvironment();
    s.Report(log);
    return s;
  }
};

namespace {
// Where things are on the canvas, in canvas pixels from the top left, for a
// finger (or a test) to find them: the live buttons by name, the catcher
// and the falling objects.
void AddPlaces(const Scene& scene, const BrowserWindow& window, nlohmann::json& state) {
  const Vector2 size = window.gameSize();
  state["width"] = size.x;
  state["height"] = size.y;
  nlohmann::json buttons = nlohmann::json::object();
  for (const UiLayout::Element& e : window.layout().elements()) {
    const UiButton* button = e.object->GetComponent<UiButton>();
    if (!button || !button->interactable || !e.object->activeInHierarchy())
      continue;
    // The rectangle's y counts up from the bottom, so the centre is flipped: on a canvas 800 high,
    // y 100 and height 50 give 800 - 125 = 675. Of two live buttons with the same name, the later
    // one replaces the earlier.
    buttons[e.object->name()] = {{"x", e.rect.x + e.rect.w / 2},
                                 {"y", size.y - (e.rect.y + e.rect.h / 2)}};
  }
  state["buttons"] = buttons;
  const Camera* camera = Camera::Main(scene);
  // Without a camera the buttons are still reported, but not the catcher or the falling objects.
  // The height check also guards the division below.
  if (!camera || size.y <= 0)
    return;
  // The orthographic size is half the height of the view: size 5 on a 600 by 800 canvas shows 10
  // by 7.5 world units.
  const float h = camera->orthographicSize * 2, w = h * size.x / size.y;
  const Vector3 at = camera->gameObject().transform().position();
  // Takes the offset from the camera as a share of the view, with y turned to count down. In that
  // 10 by 7.5 view, a point 1.5 right of and 2 above the camera lands at x 420, y 240.
  auto onCanvas = [&](Vector3 p) {
    return nlohmann::json{{"x", (p.x - at.x) / w * size.x + size.x / 2},
                          {"y", size.y / 2 - (p.y - at.y) / h * size.y}};
  };
  if (const GameManager* game = GameManager::Instance; game && game->player)
    state["catcher"] = onCanvas(game->player->transform().position());
  std::vector<GameObject*> falling;
  scene.FindObjectsWithTag("Obstacle", falling);
  nlohmann::json objects = nlohmann::json::array();
  for (const GameObject* o : falling)
    if (const Obstacle* ob = o->GetComponent<Obstacle>()) {
      nlohmann::json place = onCanvas(o->transform().position());
      place["kind"] = static_cast<int>(ob->obstacleType);
      objects.push_back(place);
    }
  // Written even when nothing falls, as an empty array; the key is missing only when there was no
  // camera to place things with.
  state["falling"] = objects;
}
}  // namespace

BrowserGame::BrowserGame(const RunOptions& options) : parts_(std::make_unique<Parts>(options)) {}

BrowserGame::~BrowserGame() = default;

bool BrowserGame::Start() {
  Parts& p = *parts_;
  const RunOptions& options = p.options;
  Log& log = p.log;
  // The data folder is the browser's store, loaded before the game starts.
  p.device.SetPersistentDataPath("/data");
  p.device.SetPlatform(RuntimePlatform::Desktop);
  p.services.log = &log;
  p.services.device = &p.device;
  p.services.settings = &p.settings;
  p.services.web = &p.web;
  p.services.audio = &p.silent;
  // Without a seed the mischief gets 1, not a random value.
  if (options.mischief)
    p.bot.EnableMischief(options.seed.value_or(1));

  // House ads stand in for the ads SDK, over the game as on the desktop.
  p.services.ads = &p.houseAds;
  // The strip goes in before the full-screen ad, which has to lie over it.
  p.overlays.Add(p.houseAds.bannerStrip());
  p.overlays.Add(p.houseAds.fullScreen());
  p.bot.SetAds(&p.houseAds);
  p.gameServices = std::make_unique<DesktopGameServices>(
      log, GamesCatalog(p.settings), FileSystem::Join("/data", "gameservices.json"));
  p.gameServices->AddScreensTo(p.overlays);
  p.services.gameServices = p.gameServices.get();
  // Nobody is there to answer a sign-in while the bot plays.
  p.social = std::make_unique<DesktopSocialNetwork>(
      log, DesktopSocialNetwork::Options{"/data", p.settings.serverUrl, !options.autoplay});
  p.services.social = p.social.get();
  p.overlays.Add(p.social->signInScreen());
  p.overlays.Add(p.social->dialogScreen());

  BrowserWindow::Options window;
  window.frames = options.frames;
  window.fixedStep = options.fixedStep;
  window.overlays = &p.overlays;
  // The hooks capture Parts, which lives on the heap as long as this object, so they do not depend
  // on Start's own locals.
  window.afterFrame = [&p](Scene&) {
    if (p.options.autoplay)
      p.bot.AfterFrame();
  };
  // The bot acts first, then the scripted pointer begins its frame, and the recorder samples last.
  // Sampling any earlier would miss what the bot did for this frame.
  window.beforeFrame = [&p](Scene& sc) {
    if (p.options.autoplay)
      p.bot.BeforeFrame(sc);
    p.scripted.BeginFrame();
    p.recorder.SamplePointer(sc);
  };
  // The scene advances by the time the recorder returns, not the measured one, so the run is
  // played and recorded with the same step.
  window.frameTime = [&p](Scene& sc, float measured) {
    return p.recorder.BeginFrame(sc, measured);
  };
  window.quit = [&p] {
    if (p.options.autoplay)
      p.log.Info("Autoplay => " + std::to_string(p.bot.runsStarted()) + " runs, best score " +
                 std::to_string(p.bot.bestScore()) + ", " + std::to_string(p.bot.continues()) +
                 " continues");
  };
  if (!p.window.Open(window))
    return false;
  // The window's pointer and text layout are fetched only after Open has succeeded.
  p.services.pointer = options.autoplay ? static_cast<Pointer*>(&p.scripted) : &p.window.pointer();
  p.services.textLayout = p.window.textLayout();

  // Every run is recorded from what the game read, as on the desktop.
  p.recorder.SetPointerSource(p.services.pointer);
  // The real pointer was handed to the recorder just above. Swapping the two steps would make the
  // recorder its own source.
  p.services.pointer = &p.recorder.pointer();
  if (options.seed)
    p.recorder.SeedLocalSeeds(*options.seed);
  // A folder that cannot be used costs only the kept runs; the game still starts.
  if (auto problem = p.recorder.SetArchiveFolder(FileSystem::Join("/data", "runs")))
    log.Warning("Kept runs: " + *problem);
  ConnectProvenRuns(p.recorder);

  // The player's data sits in Parts, outside the scene, so building the scene again does not reset
  // it.
  p.context.gameData = &p.gameData;
  p.scene = std::make_unique<Scene>(p.services, [&p](Scene& sc) { BuildGameScene(sc, p.context); });
  Scene& scene = *p.scene;
  scene.AddSystem(std::make_unique<WebSystem>(p.web));
  scene.AddSystem(std::make_unique<GameServicesSystem>(*p.gameServices));
  scene.AddSystem(std::make_unique<SocialSystem>(p.social->completions()));
  scene.AddSystem(std::make_unique<HouseAdsSystem>(p.houseAds));
  // A full-screen ad sends the app to the background, as on a phone.
  p.houseAds.SetAppPauseHook([&scene](bool paused) { scene.AppPause(paused); });
  // Systems and the pause hook are in place before loading. The spawner and ad manager are looked
  // up only afterwards, since building the scene is what can provide them.
  scene.Load();
  if (options.seed && Spawner::Instance)
    Spawner::Instance->Seed(*options.seed);
  if (options.seed && AdManager::Instance)
    AdManager::Instance->Seed(*options.seed);
  p.window.Run(scene);
  return true;
}

std::string BrowserGame::StateJson() {
  Parts& p = *parts_;
  nlohmann::json state;
  state["frames"] = p.window.framesRun();
  state["peakFrameMs"] = p.window.peakFrameMs();
  state["meanFrameMs"] = p.window.meanFrameMs();
  // An object counts as shown only if its parents are active too; a null one counts as hidden.
  auto shown = [](const GameObject* o) { return o != nullptr && o->activeInHierarchy(); };
  nlohmann::json screens = nlohmann::json::array();
  if (const UI_Manager* ui = UI_Manager::Instance) {
    // Several names can be listed at once, for example a pause screen together with the game
    // screen beneath it.
    const std::pair<const char*, const GameObject*> named[] = {{"main", ui->mainUI},
                                                               {"game", ui->gameUI},
                                                               {"pause", ui->pauseUI},
                                                               {"lose", ui->loseUI},
                                                               {"continue", ui->continueUI},
                                                               {"headStart", ui->headStartUI},
                                                               {"leaderboard", ui->leaderboard}};
    for (const auto& [name, object] : named)
      if (shown(object))
        screens.push_back(name);
  }
  if (const ServerManager* server = ServerManager::Instance; server && shown(server->connectionUI))
    screens.push_back("noConnection");
  state["screens"] = screens;
  if (const GameManager* game = GameManager::Instance) {
    state["started"] = game->started;
    state["score"] = game->score;
    state["eggs"] = game->eggsCollected;
    state["health"] = game->currentHealth;
    state["highscore"] = game->gameData ? game->gameData->highscore : 0;
    if (game->player)
      state["catcherX"] = game->player->transform().position().x;
  }
  // Before Start has made the scene, the time scale and all places are absent from the JSON.
  if (p.scene) {
    state["timeScale"] = p.scene->time().timeScale;
    AddPlaces(*p.scene, p.window, state);
  }
  // A house ad over the game, and where its close control is (overlay
  // pixels are canvas pixels from the top left).
  if (p.houseAds.fullScreenKind() != HouseAds::FullScreenKind::None) {
    // Overlay rectangles already count down from the top, so this centre needs no flip, unlike the
    // buttons.
    const OverlayRect close = HouseAdScreen::CloseRect(p.houseAds.fullScreen().pictureSize());
    state["adClose"] = {{"x", close.x + close.width / 2}, {"y", close.y + close.height / 2}};
  }
  // False both when there is no client and when the client holds no ticket.
  state["ticketHeld"] =
      RunProofClient::Instance != nullptr && RunProofClient::Instance->heldTicket().has_value();
  // These are the bot's own figures. The hooks step it only under autoplay, so a player's run
  // shows in the score above instead.
  state["bestScore"] = p.bot.bestScore();
  state["runsStarted"] = p.bot.runsStarted();
  return state.dump();
}

}  // namespace eggfall
