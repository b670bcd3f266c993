#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonComponent.h"

namespace eggfall {

class AnimationPlayer;
class AudioMixer;
class CanvasScaler;
class GameData;
class GameObject;
class Spawner;

/// Owns the life cycle of a run: start (plain or with a head start), the
/// 3-second start delay, live play, pause, continue, loss. Holds the run state
/// and the reference to the one player record, through which every other
/// component reaches the player's data (`GameManager::Instance->gameData`).
///
/// Run state (`started` .. `comboCounter`) lives only in memory; the play
/// field's contact rules write it too.
class GameManager final : public SingletonComponent<GameManager> {
 public:
  /// Scene setting: the one player record.
  GameData* gameData = nullptr;
  /// True while the run is live: objects fall and events are drawn only then.
  bool started = false;
  int currentHealth = 0;
  int eggsCollected = 0;
  int score = 0;
  /// The score multiplier, 1..30 in play (0 only between a reset and the next
  /// frame).
  int comboMeter = 0;
  /// Eggs caught since the multiplier last rose; 30 while it is capped.
  int comboCounter = 0;
  /// Scene setting: the catcher, active only while a run is on.
  GameObject* player = nullptr;
  /// Scene setting: the spawner whose speed range and interval a reset writes.
  Spawner* spawner = nullptr;
  /// Scene setting: the intro, played once before the first frame.
  AnimationPlayer* introAnim = nullptr;
  /// Scene setting: the UI scaler whose match factor is chosen at creation.
  CanvasScaler* canvasScaler = nullptr;
  /// Scene setting: the mixer whose "volume" carries the sound setting.
  AudioMixer* audioMixer = nullptr;

  /// Starts a run from zero (the main screen's play control).
  void StartGame();
  /// Starts a run at score 1000 (the rewarded head start).
  void HeadStartGame();
  /// Ends a lost run and opens the continue screen while tickets remain, else
  /// the lose screen. Uploads the high score and offers an interstitial.
  void StopGame();
  /// Ends a run without opening or closing any screen (the caller switches
  /// screens).
  void StopGameWithoutLose();
  /// Pauses the live run: time stands still and the pause screen shows.
  void PauseGame();
  /// Resumes a paused run (does not hide the pause screen).
  void ContinueGame();
  /// Continues a lost run with 1 health; score, combo and falling objects stay.
  void ContinueGameAfterLose();
  /// `gameData->continueTicket` = 3.
  void FillContinueTicket();
  /// Resets the run state and the spawn parameters.
  void ResetVariables();
  /// The combo rule, run every frame.
  void ComboMeter();
  /// The start-delay routine: after 3 s of game time the run goes live, if the
  /// game screen is then active. The caller starts it on this component.
  Routine StartGameWithDelay();
  void ShowAchievements();
  void ShowLeaderboard();
  void OpenURL(const std::string& url);
  /// The button click sound ("Pop").
  void ClickSFX();
  /// Asks the platform to close the app.
  void QuitGame();

  /// The UI scaler's match factor for a screen: 0 (match width) when
  /// height / width in whole numbers is 2 or more, else 1 (match height).
  static float ScreenMatchFor(int widthPixels, int heightPixels);

 private:
  // Start delays still counting. A new run stops those of the run before,
  // so one cannot make the new run live early.
  std::vector<RoutineId> startDelays_;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnAppPause(bool paused) override;
  void OnAppFocus(bool focused) override;
  void OnAppQuit() override;
  void OnDisable() override;
  void OnDestroyed() override;

  void StartRun(int startScore);
  /// `gameData->highscore` = `score` when the run's score is higher.
  void RaiseHighscore();
  void ReturnFallingToPools();
  void UploadHighscore();
  void SetCountdownUnscaledActive(bool active);
};

}  // namespace eggfall
