// The overlays: head start, pause, continue, lose, the leaderboard panel
// (its rows are filled by the server's leaderboard) and the no-connection
// overlay. All start hidden.
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/Indicators.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "scene/ScreenParts.h"
#include "scene/UiKit.h"
#include "server/LeaderboardUI.h"
#include "services/AdManager.h"
#include "services/RewardedAdButtons.h"
#include "services/SocialAccountScreen.h"

namespace eggfall {

using uikit::Button;
using uikit::WithClick;

namespace {
constexpr Color kDim{8, 10, 24, 170};
constexpr Color kTitle{255, 226, 110, 255};
constexpr Color kBody{220, 228, 255, 255};

// A dimmed overlay with a card in the middle; returns the card.
GameObject& Dialog(Scene& scene, GameObject& canvas, const char* name, const char* title,
                   GameObject*& screen, float height = 1000) {
  GameObject& overlay = uikit::Panel(scene, name, &canvas, kDim);
  screen = &overlay;
  GameObject& card = uikit::Element(scene, "Card", &overlay, {0.5f, 0.5f}, {0, 0}, {900, height});
  card.AddComponent<UiImage>().sprite = "panel";
  // Inside the card's gold rim, whatever the title's length.
  uikit::Label(scene, "Title", card, title, 100, {0.5f, 1}, {0, -120}, {760, 140}, kTitle)
      .fitWidth = true;
  overlay.SetActive(false);
  return card;
}

// A WATCH button: it plays the rewarded ad, and the ads keep it
// interactable only while a reward can be given.
void WatchesRewardedAd(UiButton& button, RewardedAdButtons::AdButtonType reward) {
  button.gameObject().AddComponent<RewardedAdButtons>().adButtonType = reward;
  button.interactable = false;
  button.onClick.push_back(WithClick([] {
    if (AdManager::Instance)
      AdManager::Instance->UserChoseToWatchRewardedAd();
  }));
}

void Hide(GameObject* screen) {
  if (screen)
    screen->SetActive(false);
}
}  // namespace

void BuildMenuScreens(Scene& scene, GameObject& canvas, UI_Manager& ui, SceneRefs& refs) {
  // Head start: a rewarded ad for a run that begins at 1000.
  GameObject& head = Dialog(scene, canvas, "HeadStartUI", "HEAD START", ui.headStartUI, 900);
  uikit::Label(scene, "Offer", head, "Watch a short video and\nstart your run at 1000!", 54,
               {0.5f, 0.5f}, {0, 130}, {820, 200}, kBody);
  UiButton& headWatch = Button(scene, "WatchButton", head, "button_green", "icon_video", "WATCH",
                               {0.5f, 0.5f}, {0, -90}, {600, 170});
  WatchesRewardedAd(headWatch, RewardedAdButtons::AdButtonType::REWARDED_HEADSTART);
  UiButton& headNo = Button(scene, "NotNowButton", head, "button_grey", "", "NOT NOW", {0.5f, 0.5f},
                            {0, -300}, {600, 130});
  headNo.onClick.push_back(WithClick([&ui] { ui.CloseHeadStartUI(); }));

  // Pause: over the game screen, which stays up underneath.
  GameObject& pause = Dialog(scene, canvas, "PauseUI", "PAUSED", ui.pauseUI, 800);
  UiButton& resume = Button(scene, "ResumeButton", pause, "button_green", "icon_play", "RESUME",
                            {0.5f, 0.5f}, {0, 20}, {600, 170});
  resume.onClick.push_back(WithClick([&ui] {
    Hide(ui.pauseUI);
    if (GameManager::Instance)
      GameManager::Instance->ContinueGame();
  }));
  UiButton& toMenu = Button(scene, "MenuButton", pause, "button_grey", "icon_home", "MENU",
                            {0.5f, 0.5f}, {0, -200}, {600, 140});
  toMenu.onClick.push_back(WithClick([&ui] {
    if (GameManager::Instance)
      GameManager::Instance->StopGameWithoutLose();
    Hide(ui.pauseUI);
    ui.CloseGameUI();
    ui.ShowMainUI();
  }));

  // Continue: a rewarded ad for one more life, while tickets last.
  GameObject& cont = Dialog(scene, canvas, "ContinueUI", "CONTINUE?", ui.continueUI, 1000);
  uikit::Label(scene, "Offer", cont, "Watch a short video\nto keep your score going.", 54,
               {0.5f, 0.5f}, {0, 190}, {820, 200}, kBody);
  GameObject& tickets = uikit::Element(scene, "Tickets", &cont, {0.5f, 0.5f}, {0, 30}, {300, 110});
  uikit::Image(scene, "TicketIcon", tickets, "icon_ticket", {0.5f, 0.5f}, {-60, 0}, {100, 100});
  UiText& ticketCount =
      uikit::Label(scene, "TicketCount", tickets, "3", 72, {0.5f, 0.5f}, {60, 0}, {120, 100});
  ticketCount.gameObject().AddComponent<Indicators>().indicatorType =
      Indicators::IndicatorType::TICKET;
  UiButton& contWatch = Button(scene, "WatchButton", cont, "button_green", "icon_video", "WATCH",
                               {0.5f, 0.5f}, {0, -150}, {600, 170});
  WatchesRewardedAd(contWatch, RewardedAdButtons::AdButtonType::REWARDED_CONTINUE);
  UiButton& giveUp = Button(scene, "NoThanksButton", cont, "button_grey", "", "NO THANKS",
                            {0.5f, 0.5f}, {0, -360}, {600, 130});
  giveUp.onClick.push_back(WithClick([&ui] {
    ui.CloseContinueUI();
    ui.ShowLoseUI();
  }));

  // Lose: the run's score and the best.
  GameObject& lose = Dialog(scene, canvas, "LoseUI", "GAME OVER", ui.loseUI, 1000);
  ui.loseUI_ScoreText =
      &uikit::Label(scene, "ScoreText", lose, "Score: 0", 80, {0.5f, 0.5f}, {0, 200}, {820, 110});
  ui.loseUI_HighscoreText = &uikit::Label(scene, "HighscoreText", lose, "Best: 0", 60, {0.5f, 0.5f},
                                          {0, 90}, {820, 90}, kBody);
  UiButton& again = Button(scene, "PlayAgainButton", lose, "button_green", "icon_replay",
                           "PLAY AGAIN", {0.5f, 0.5f}, {0, -110}, {640, 170});
  again.onClick.push_back(WithClick([&ui] {
    Hide(ui.loseUI);
    if (GameManager::Instance)
      GameManager::Instance->StartGame();
  }));
  UiButton& loseMenu = Button(scene, "MenuButton", lose, "button_grey", "icon_home", "MENU",
                              {0.5f, 0.5f}, {0, -320}, {640, 140});
  loseMenu.onClick.push_back(WithClick([&ui] {
    Hide(ui.loseUI);
    ui.ShowMainUI();
  }));

  // Leaderboard panel: the page of rows and the player's own line come from
  // the game server.
  GameObject& board = Dialog(scene, canvas, "LeaderboardUI", "LEADERBOARD", ui.leaderboard, 1500);
  LeaderboardUI& boardControls = BuildLeaderboard(scene, board, ui, refs);
  UiButton& close = Button(scene, "CloseButton", board, "button_grey", "", "CLOSE", {0.5f, 0},
                           {0, 130}, {500, 130});
  close.onClick.push_back(WithClick([&boardControls] { boardControls.mainMenu(); }));
  if (GameObject* open = ui.mainUI ? ui.mainUI->FindDescendant("LeaderboardButton") : nullptr)
    if (auto* button = open->GetComponent<UiButton>())
      button->onClick = {WithClick([&boardControls] { boardControls.leaderboard(); })};
  refs.leaderboardUI = ui.leaderboard;

  // The signed-in player's account, opened by the main screen's name
  // control: sign out (and so sign in again under another name) or keep.
  GameObject* accountUI = nullptr;
  GameObject& account = Dialog(scene, canvas, "AccountUI", "ACCOUNT", accountUI, 900);
  uikit::Label(scene, "SignedInAs", account, "Signed in as", 50, {0.5f, 0.5f}, {0, 190}, {760, 80},
               kBody);
  UiText& accountName =
      uikit::Label(scene, "Name", account, "", 70, {0.5f, 0.5f}, {0, 90}, {760, 110}, kTitle);
  accountName.fitWidth = true;
  accountName.minFontSize = 50;
  auto& accountScreen = accountUI->AddComponent<SocialAccountScreen>();
  accountScreen.nameText = &accountName;
  UiButton& signOut = Button(scene, "SignOutButton", account, "button_grey", "", "SIGN OUT",
                             {0.5f, 0.5f}, {0, -90}, {600, 140});
  signOut.onClick.push_back(WithClick([&accountScreen] { accountScreen.SignOut(); }));
  UiButton& keep = Button(scene, "OkButton", account, "button_green", "", "OK", {0.5f, 0.5f},
                          {0, -270}, {600, 140});
  keep.onClick.push_back(WithClick([&accountScreen] { accountScreen.Close(); }));
  if (GameObject* name = ui.mainUI ? ui.mainUI->FindDescendant("SocialSignInButton") : nullptr)
    if (auto* button = name->GetComponent<UiButton>())
      button->onClick = {
          WithClick([&accountScreen] { SocialAccountScreen::OpenOrSignIn(&accountScreen); })};

  // No connection: shown by the server login's connectivity watch.
  GameObject& offline = uikit::Panel(scene, "ConnectionUI", &canvas, {8, 10, 24, 215});
  uikit::Image(scene, "Icon", offline, "icon_offline", {0.5f, 0.5f}, {0, 180}, {220, 220});
  uikit::Label(scene, "Message", offline, "No internet connection", 72, {0.5f, 0.5f}, {0, -20},
               {1000, 110}, kTitle);
  uikit::Label(scene, "Hint", offline, "Check your connection to keep playing.", 46, {0.5f, 0.5f},
               {0, -120}, {1000, 80}, kBody);
  offline.SetActive(false);
  refs.connectionUI = &offline;
}

}  // namespace eggfall
