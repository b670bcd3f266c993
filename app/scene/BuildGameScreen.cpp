// The game screen: score, the combo multiplier with its ripple and its
// progress bar, the pause control and the two countdowns the game manager
// finds by name. The event display joins it in the wiring step.
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/HeartsIndicator.h"
#include "presentation/ScreenRearm.h"
#include "presentation/TextEffect.h"
#include "presentation/Timer.h"
#include "presentation/UI_Manager.h"
#include "scene/ScreenParts.h"
#include "scene/UiKit.h"

namespace eggfall {

namespace {
// As many hearts as a run starts with (the player record's maxHealth).
constexpr int kHearts = 3;

GameObject& Countdown(Scene& scene, GameObject& screen, const char* name, bool scaled) {
  UiText& label = uikit::Label(scene, name, screen, "3", 260, {0.5f, 0.5f}, {0, 120}, {600, 320},
                               {255, 236, 140, 255});
  auto& timer = label.gameObject().AddComponent<Timer>();
  timer.timeText = &label;
  timer.timer = 3;
  timer.timeFormat = Timer::TimeFormats::SECONDS;
  timer.scaled = scaled;
  // The resume countdown holds the game still, so it counts real time.
  timer.freezeTime = !scaled;
  return label.gameObject();
}
}  // namespace

void BuildGameScreen(Scene& scene, GameObject& canvas, UI_Manager& ui) {
  GameObject& game = uikit::Element(scene, "GameUI", &canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  ui.gameUI = &game;

  // The band behind the score, the pause control and the hearts: falling
  // objects come into view below it instead of passing behind the numbers,
  // and a running event shows its banner in it.
  GameObject& band = uikit::Element(scene, "HudBand", &game, {0.5f, 1}, {0, -kHudBandHeight / 2},
                                    {1080, kHudBandHeight});
  band.AddComponent<UiImage>().color = {24, 22, 58, 255};
  uikit::Image(scene, "HudBandEdge", band, "", {0.5f, 0}, {0, 3}, {1080, 6}).color = {255, 226, 110,
                                                                                      255};

  UiText& score = uikit::Label(scene, "Score", game, "0", 120, {0.5f, 1}, {0, -140}, {900, 150});
  ui.gameUI_ScoreText = &score;

  // The combo sits below the band and below the running event's bar
  // (which hangs under the band), with room for its largest ripple.
  UiText& combo = uikit::EffectLabel(scene, "Combo", game, "x0", 52, {0.5f, 1}, {0, -510},
                                     {500, 110}, {255, 214, 90, 255});
  auto& ripple = combo.gameObject().AddComponent<TextEffect>();
  ripple.effectType = TextEffect::EffectType::SWING;
  ripple.strength = {10, 10};
  ui.gameUI_ComboText = &combo;

  UiImage& barBack =
      uikit::Image(scene, "ComboBar", game, "bar_back", {0.5f, 1}, {0, -610}, {560, 40});
  UiImage& fill = uikit::Image(scene, "ComboFill", barBack.gameObject(), "bar_fill", {0.5f, 0.5f},
                               {0, 0}, {548, 28});
  fill.filled = true;
  fill.fillAmount = 0;
  ui.gameUI_ComboImage = &fill;

  UiButton& pause = uikit::Button(scene, "PauseButton", game, "button_pause", "", "", {0, 1},
                                  {100, -100}, {130, 130});
  pause.onClick.push_back(uikit::WithClick([] {
    if (GameManager::Instance)
      GameManager::Instance->PauseGame();
  }));

  // Hearts, top right (the pause control has the top left): the health a
  // run starts with, emptied one by one as bombs are caught.
  GameObject& heartRow = uikit::Element(scene, "Hearts", &game, {1, 1}, {-185, -100}, {320, 100});
  auto& hearts = heartRow.AddComponent<HeartsIndicator>();
  for (int i = 0; i < kHearts; ++i)
    hearts.hearts.push_back(&uikit::Image(scene, "Heart", heartRow, "heart_full", {0.5f, 0.5f},
                                          {-100.0f + 100.0f * i, 0}, {90, 90}));

  // The start countdown shows with the screen; the resume countdown only
  // when the game manager wakes it.
  GameObject& start = Countdown(scene, game, "Text_Countdown", true);
  GameObject& resume = Countdown(scene, game, "Text_Countdown_Unscaled", false);
  resume.SetActive(false);
  game.AddComponent<ScreenRearm>().objects = {&start};

  game.SetActive(false);
}

}  // namespace eggfall
