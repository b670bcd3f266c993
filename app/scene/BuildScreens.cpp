// The screens and the sound. The canvas is laid out at 1080 x 1920 and
// scaled to the window; every screen is a full-canvas child of it, shown
// when active. Draw order follows the hierarchy: main, game, then the
// overlays (head start, pause, continue, lose, leaderboard, connection).
//
// Which control calls what:
//   main:     Play -> GameManager.StartGame; Head start -> opens the
//             head-start screen; Leaderboard -> UI_Manager.ShowMainLeaderboard;
//             Achievements -> GameManager.ShowAchievements; Games ->
//             GameManager.ShowLeaderboard; Sign in -> PlayService.SignIn;
//             Share -> FacebookManager.ShareOrSignIn;
//             Social sign-in -> FacebookManager.LogIn(true), signed in the
//             account screen (Sign out -> FacebookManager.LogOut); Sound ->
//             VolumeSettings.SetSoundOnClick.
//   game:     Pause -> GameManager.PauseGame.
//   pause:    Resume -> closes the pause screen, GameManager.ContinueGame;
//             Menu -> GameManager.StopGameWithoutLose, closes the pause and
//             game screens, opens the main screen.
//   continue: Watch ad -> AdManager.UserChoseToWatchRewardedAd (a
//             REWARDED_CONTINUE button, once rewarded ads exist); No thanks ->
//             closes the continue screen, UI_Manager.ShowLoseUI.
//   lose:     Play again -> closes the lose screen, GameManager.StartGame;
//             Menu -> closes the lose screen, UI_Manager.ShowMainUI.
//   head start: Watch ad -> AdManager.UserChoseToWatchRewardedAd (a
//             REWARDED_HEADSTART button, once rewarded ads exist); Not now ->
//             UI_Manager.CloseHeadStartUI.
//   leaderboard: Close -> hides the leaderboard screen.
// Every control plays the click sound ("Pop") first.
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/Notices.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "scene/ScreenParts.h"
#include "scene/UiKit.h"

namespace eggfall {

void BuildScreens(Scene& scene, SceneRefs& refs) {
  BuildSounds(scene, refs);

  GameObject& canvas = scene.CreateObject("Canvas");
  auto& canvasRect = canvas.AddComponent<UiRect>();
  canvasRect.size = {1080, 1920};
  auto& scaler = canvas.AddComponent<CanvasScaler>();
  scaler.referenceResolution = {1080, 1920};
  refs.canvasScaler = &scaler;

  GameObject& intro = uikit::Element(scene, "Intro", &canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  auto& anim = intro.AddComponent<AnimationPlayer>();
  anim.clip = "intro";
  anim.length = 1.2f;
  refs.introAnim = &anim;

  auto& ui = scene.CreateObject("UI_Manager").AddComponent<UI_Manager>();
  refs.uiManager = &ui;

  BuildMainScreen(scene, canvas, ui, refs);
  BuildGameScreen(scene, canvas, ui);
  BuildMenuScreens(scene, canvas, ui, refs);

  // The game's short notices, over every screen.
  GameObject& notices = uikit::Element(scene, "Notices", &canvas, {0.5f, 1}, {0, -250}, {940, 110});
  auto& board = notices.AddComponent<Notices>();
  GameObject& strip = uikit::Element(scene, "Strip", &notices, {0.5f, 0.5f}, {0, 0}, {940, 110});
  strip.AddComponent<UiImage>().color = {20, 24, 44, 250};
  UiText& text = uikit::Label(scene, "Text", strip, "", 48, {0.5f, 0.5f}, {0, 0}, {880, 100});
  text.fitWidth = true;
  text.minFontSize = 36;
  board.strip = &strip;
  board.text = &text;
  strip.SetActive(false);
}

}  // namespace eggfall
