#pragma once

#include "platform/core/Component.h"
#include "platform/core/SingletonComponent.h"

namespace eggfall {

class GameObject;
class UiImage;
class UiText;

/// Holds the screens and switches them: a screen shows when its object is
/// active. Also keeps the game screen's score and combo texts current when
/// the game screen opens, and sizes the combo text by the multiplier every
/// frame.
///
/// Only the changes the game's code makes have an operation here; closing
/// the pause, lose and continue screens, opening the head-start screen and
/// going back to the main screen belong to the screen controls.
class UI_Manager final : public SingletonComponent<UI_Manager> {
 public:
  GameObject* mainUI = nullptr;
  GameObject* leaderboard = nullptr;
  GameObject* headStartUI = nullptr;
  GameObject* pauseUI = nullptr;
  GameObject* continueUI = nullptr;
  GameObject* loseUI = nullptr;
  GameObject* gameUI = nullptr;
  /// The lose screen's "Score: N" and "Best: N" lines.
  UiText* loseUI_ScoreText = nullptr;
  UiText* loseUI_HighscoreText = nullptr;
  /// The game screen's score, its "xN" multiplier (whose object carries a
  /// TextEffect) and the filled bar of progress toward the next step.
  UiText* gameUI_ScoreText = nullptr;
  UiText* gameUI_ComboText = nullptr;
  UiImage* gameUI_ComboImage = nullptr;

  void ShowMainUI();
  void CloseMainUI();
  void CloseHeadStartUI();
  /// Writes the run's score and the best score, then shows the lose screen.
  void ShowLoseUI();
  void ShowPauseUI();
  /// Writes the score and "x" + multiplier, then shows the game screen. The
  /// combo fill is left as it is.
  void ShowGameUI();
  void CloseGameUI();
  void ShowContinueUI();
  void CloseContinueUI();
  /// Shows the leaderboard screen unless it is already active in the scene.
  void ShowMainLeaderboard();

  /// Font size and text-effect strength of the combo text for a multiplier;
  /// false for values outside the bands (30, negatives), which leave the
  /// text as it is.
  static bool ComboLook(int comboMeter, float& fontSize, float& strength);

 private:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

  /// The game screen's score and "x" + multiplier, from the live game
  /// manager (nothing without one).
  void WriteGameTexts();
};

}  // namespace eggfall
