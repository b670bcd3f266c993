#include "game/GameManager.h"

#include <vector>

#include "game/GameData.h"
#include "game/record/RunRecorder.h"
#include "game/record/RunWorld.h"
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"
#include "presentation/AudioManager.h"
#include "presentation/UI_Manager.h"
#include "server/ServerManager.h"
#include "services/AdManager.h"
#include "services/FacebookManager.h"
#include "services/PlayService.h"

namespace eggfall {

namespace {

constexpr int kComboCap = 30;
constexpr int kHeadStartScore = 1000;
constexpr float kStartDelaySeconds = 3.0f;
constexpr float kSoundOnDb = 0.0f;
constexpr float kSoundOffDb = -80.0f;

// Null while there is no UI manager or it has no game screen; callers must check.
GameObject* GameScreen() {
  return UI_Manager::Instance ? UI_Manager::Instance->gameUI : nullptr;
}

// Finds the child by name on each call, so renaming it in the scene silently turns the callers
// into no-ops.
GameObject* GameScreenChild(const char* name) {
  GameObject* screen = GameScreen();
  return screen ? screen->FindChild(name) : nullptr;
}

// The multiplier label shows the new value and its fill starts empty again.
void ShowNewCombo(int comboMeter) {
  if (!UI_Manager::Instance)
    return;
  if (UiText* text = UI_Manager::Instance->gameUI_ComboText)
    text->text = "x" + std::to_string(comboMeter);
  if (UiImage* fill = UI_Manager::Instance->gameUI_ComboImage)
    fill->fillAmount = 0;
}

}  // namespace

float GameManager::ScreenMatchFor(int widthPixels, int heightPixels) {
  if (widthPixels <= 0)
    return 1.0f;
  // Integer division drops the fraction: 2340 / 1080 gives 2 and matches the width, 2100 / 1080
  // gives 1 and matches the height.
  return heightPixels / widthPixels >= 2 ? 0.0f : 1.0f;
}

// ---- life cycle ----

void GameManager::OnCreate() {
  // A second copy destroys its object but still fits the layout and the
  // frame rate below, as the first did.
  ClaimInstance();
  // Tall phones fit the layout to their width, the rest to their height.
  if (canvasScaler && services().device) {
    Vector2 size = services().device->screenSize();
    canvasScaler->matchWidthOrHeight =
        ScreenMatchFor(static_cast<int>(size.x), static_cast<int>(size.y));
  }
  if (services().device) {
    RuntimePlatform platform = services().device->platform();
    if (platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhone)
      scene().SetTargetFrameRate(60);
  }
}

// Applies the stored sound setting to the mixer and hides the catcher until a run starts.
void GameManager::OnFirstFrame() {
  if (audioMixer && gameData)
    audioMixer->SetFloat("volume", gameData->soundOn ? kSoundOnDb : kSoundOffDb);
  if (gameData)
    currentHealth = gameData->maxHealth;
  if (player)
    player->SetActive(false);
  if (introAnim)
    introAnim->Play();
}

void GameManager::OnFrame() {
  RaiseHighscore();
  ComboMeter();
}

void GameManager::RaiseHighscore() {
  if (gameData && score > gameData->highscore)
    gameData->highscore = score;
}

// With the `started` test, menus and the start delay do not open the pause screen. It also makes a
// focus loss right after an app pause harmless, since the first pause has already cleared the
// flag.
void GameManager::OnAppPause(bool paused) {
  if (paused && started)
    PauseGame();
}

void GameManager::OnAppFocus(bool focused) {
  if (!focused && started)
    PauseGame();
}

void GameManager::OnAppQuit() {
  if (RunRecorder* recorder = RunRecorder::Instance)
    recorder->OnAppQuit(scene());
  UploadHighscore();
  PlayService::AddScoreToLeaderboard();
}

void GameManager::OnDisable() {
  PlayService::AddScoreToLeaderboard();
}

void GameManager::OnDestroyed() {
  if (ReleaseInstance())
    if (RunRecorder* recorder = RunRecorder::Instance)
      recorder->OnSceneGone(scene());
}

// ---- the run ----

void GameManager::ComboMeter() {
  // Pins both values each frame, so catches made at the cap do not pile up.
  if (comboMeter >= kComboCap) {
    comboMeter = kComboCap;
    comboCounter = kComboCap;
    return;
  }
  // Each step costs as many catches as the current multiplier: x4 to x5 takes four. Right after a
  // reset 0 >= 0 holds, so the next frame lifts the multiplier to 1 without a catch. Any surplus
  // is dropped when the counter returns to 0.
  if (comboCounter >= comboMeter) {
    ++comboMeter;
    comboCounter = 0;
    ShowNewCombo(comboMeter);
  }
}

void GameManager::ResetVariables() {
  comboMeter = 0;
  comboCounter = 0;
  eggsCollected = 0;
  score = 0;
  // The step lives in the lasting record, so without this a new run would begin with the value the
  // last one left there.
  if (gameData)
    gameData->playerSpeed = 0.2f;
  ShowNewCombo(comboMeter);
  if (spawner) {
    spawner->minSpeed = 12.5f;
    spawner->maxSpeed = 15.0f;
    spawner->spawnTimer = 1.0f;
  }
  if (gameData)
    currentHealth = gameData->maxHealth;
}

void GameManager::StartGame() {
  StartRun(0);
}

void GameManager::HeadStartGame() {
  StartRun(kHeadStartScore);
}

// Shared by both kinds of start. It settles the seed, clears what the old run left, resets the
// state, prepares the world, switches screens and finally begins the start delay; the run goes
// live only when that delay ends.
void GameManager::StartRun(int startScore) {
  // The run's seed: the recorder's (a server ticket's or a local one), else
  // one drawn from the spawner's own numbers.
  std::uint32_t seed = 0;
  // With neither a recorder nor a spawner the seed stays 0.
  if (RunRecorder* recorder = RunRecorder::Instance)
    seed = recorder->OnRunStart(scene(), startScore != 0);
  else if (Spawner::Instance)
    seed = Spawner::Instance->DrawSeed();
  // Whatever still falls from an earlier run just disappears; the pools take
  // them back only when they are handed out again.
  std::vector<GameObject*> falling;
  scene().FindObjectsWithTag("Obstacle", falling);
  for (GameObject* object : falling)
    object->SetActive(false);

  // Anything of an earlier run's events ends before the reset, so what it
  // puts back cannot land on this run's start values.
  if (Spawner::Instance)
    Spawner::Instance->ResetAllEvents();
  ResetVariables();
  // Must follow the reset, which sets the score to 0.
  if (startScore != 0)
    score = startScore;
  PrepareRunWorld(scene(), seed);

  if (UI_Manager::Instance) {
    if (UI_Manager::Instance->mainUI)
      UI_Manager::Instance->mainUI->SetActive(false);
    UI_Manager::Instance->ShowGameUI();
  }
  if (Spawner::Instance) {
    // Comes after the score is set, so anything these calls read from it is this run's 0 or 1000,
    // not the last run's total.
    Spawner::Instance->ResetAllEvents();
    Spawner::Instance->DifficultyLevelsUpdate();
  }
  for (RoutineId delay : startDelays_)
    StopRoutine(delay);
  startDelays_.clear();
  startDelays_.push_back(StartRoutine(StartGameWithDelay()));
  // Hides a resume countdown left over from a run that was abandoned while resuming.
  SetCountdownUnscaledActive(false);
  if (player)
    player->SetActive(true);
}

Routine GameManager::StartGameWithDelay() {
  // Counts game time, so it stands still while a pause holds the time scale at 0.
  co_await GameSeconds{kStartDelaySeconds};
  // A stop or a switch of screens during the delay leaves the run not live.
  GameObject* screen = GameScreen();
  if (screen && screen->activeInHierarchy())
    started = true;
}

// Used when a run ends, where objects go back to their pools at once; a start merely switches them
// off. Tagged objects without an `Obstacle` component are passed over.
void GameManager::ReturnFallingToPools() {
  std::vector<GameObject*> falling;
  scene().FindObjectsWithTag("Obstacle", falling);
  for (GameObject* object : falling) {
    Obstacle* obstacle = object->GetComponent<Obstacle>();
    if (!obstacle || !Spawner::Instance)
      continue;
    // Frozen and frenzy eggs have no pool; they keep falling.
    if (obstacle->obstacleType == ObstacleType::EGG)
      Spawner::Instance->eggPool.AddObjectToPool(*object);
    else if (obstacle->obstacleType == ObstacleType::TRAP)
      Spawner::Instance->trapPool.AddObjectToPool(*object);
  }
}

void GameManager::StopGame() {
  // The flag says whether the loss is final: true with 0 tickets, false with 1 or more, when the
  // player can still continue.
  if (RunRecorder* recorder = RunRecorder::Instance)
    recorder->OnRunLost(scene(), !gameData || gameData->continueTicket <= 0);
  // The catch that lands with the last trap counts toward the best before
  // the lose screen shows it and the uploads send it.
  RaiseHighscore();
  ReturnFallingToPools();
  started = false;
  if (player)
    player->SetActive(false);
  if (UI_Manager::Instance) {
    UI_Manager::Instance->CloseGameUI();
    if (gameData && gameData->continueTicket <= 0)
      UI_Manager::Instance->ShowLoseUI();
    else
      UI_Manager::Instance->ShowContinueUI();
  }
  if (Spawner::Instance)
    Spawner::Instance->ResetAllEvents();
  SetCountdownUnscaledActive(false);
  PlayService::AddScoreToLeaderboard();
  if (AdManager::Instance)
    AdManager::Instance->ShowInterstitialAd(0);
  // Needs the best score raised above; otherwise a record set in the last frame would be sent as
  // the old value.
  UploadHighscore();
  scene().SetTimeScale(1);
}

void GameManager::StopGameWithoutLose() {
  if (RunRecorder* recorder = RunRecorder::Instance)
    recorder->OnRunLeft(scene());
  RaiseHighscore();
  ReturnFallingToPools();
  started = false;
  if (Spawner::Instance)
    Spawner::Instance->ResetAllEvents();
  if (player)
    player->SetActive(false);
  SetCountdownUnscaledActive(false);
  PlayService::AddScoreToLeaderboard();
  if (AdManager::Instance)
    AdManager::Instance->ShowInterstitialAd(0);
  UploadHighscore();
  // This ending can come from the pause screen, where the time scale is 0. Left like that, the
  // next run's start delay would not count down.
  scene().SetTimeScale(1);
}

void GameManager::PauseGame() {
  if (RunRecorder* recorder = RunRecorder::Instance)
    recorder->OnRunEvent(scene(), RunEventKind::Pause);
  // Cleared here so that a further pause or focus event from the system does not pause again.
  started = false;
  // A resume countdown still running would give time back behind the pause
  // screen when it runs out; resuming starts it again.
  SetCountdownUnscaledActive(false);
  if (UI_Manager::Instance)
    UI_Manager::Instance->ShowPauseUI();
  scene().SetTimeScale(0);
}

void GameManager::ContinueGame() {
  if (RunRecorder* recorder = RunRecorder::Instance)
    recorder->OnRunEvent(scene(), RunEventKind::Resume);
  scene().SetTimeScale(1);
  // The resume countdown shows unless the start countdown is still running.
  GameObject* countdown = GameScreenChild("Text_Countdown");
  // Checks the start countdown first so that two countdowns do not show on top of each other.
  if (!(countdown && countdown->activeInHierarchy()))
    SetCountdownUnscaledActive(true);
  started = true;
}

// Goes through the same 3-second delay as a new start but skips the reset, which is why score and
// combo survive. No ticket is taken here.
void GameManager::ContinueGameAfterLose() {
  if (RunRecorder* recorder = RunRecorder::Instance)
    recorder->OnRunEvent(scene(), RunEventKind::Continue);
  scene().SetTimeScale(1);
  // The id joins the list so that a new run begun during this delay can stop it.
  startDelays_.push_back(StartRoutine(StartGameWithDelay()));
  if (player)
    player->SetActive(true);
  currentHealth = 1;
  if (Spawner::Instance) {
    Spawner::Instance->ResetAllEvents();
    Spawner::Instance->DifficultyLevelsUpdate();
  }
  if (UI_Manager::Instance)
    UI_Manager::Instance->ShowGameUI();
}

void GameManager::FillContinueTicket() {
  if (gameData)
    gameData->continueTicket = 3;
}

// Sends the stored best, not the run's own score: after a run of 500 with a best of 900, 900 goes
// out again. Nothing is sent unless the server manager, the sign-in manager and the record all
// exist.
void GameManager::UploadHighscore() {
  if (!ServerManager::Instance || !FacebookManager::Instance || !gameData)
    return;
  StartRoutine(ServerManager::Instance->UpdateToServer(FacebookManager::Instance->myUserId,
                                                       gameData->highscore));
}

// Does nothing when the game screen or the label is absent, so callers need no check.
void GameManager::SetCountdownUnscaledActive(bool active) {
  if (GameObject* countdown = GameScreenChild("Text_Countdown_Unscaled"))
    countdown->SetActive(active);
}

// ---- control actions ----

void GameManager::ShowAchievements() {
  PlayService::ShowAchievementsUI();
}

void GameManager::ShowLeaderboard() {
  PlayService::ShowLeaderboardUI();
}

// Without a device service the request is dropped silently, as it is when quitting.
void GameManager::OpenURL(const std::string& url) {
  if (services().device)
    services().device->OpenUrl(url);
}

void GameManager::ClickSFX() {
  if (AudioManager::Instance)
    AudioManager::Instance->Play("Pop");
}

void GameManager::QuitGame() {
  if (services().device)
    services().device->Quit();
}

}  // namespace eggfall
