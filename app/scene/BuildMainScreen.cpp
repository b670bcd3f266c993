// The main screen: title, best score, tickets, play and head-start offers,
// the row of leaderboard / achievement / sign-in / share controls and the
// sound switch. Active at start, so the game is playable with no server.
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/Indicators.h"
#include "presentation/TextEffect.h"
#include "presentation/UI_Manager.h"
#include "presentation/VolumeSettings.h"
#include "scene/GameServicesOpener.h"
#include "scene/SceneRefs.h"
#include "scene/ScreenParts.h"
#include "scene/UiKit.h"
#include "services/BannerWhileShown.h"
#include "services/FacebookManager.h"
#include "services/SocialSignInLabel.h"

namespace eggfall {

using uikit::Button;
using uikit::WithClick;

void BuildMainScreen(Scene& scene, GameObject& canvas, UI_Manager& ui, SceneRefs& refs) {
  GameObject& main = uikit::Panel(scene, "MainUI", &canvas, {255, 255, 255, 255}, "menu_back");
  ui.mainUI = &main;
  main.AddComponent<BannerWhileShown>();

  UiText& title = uikit::EffectLabel(scene, "Title", main, "EGGFALL", 170, {0.5f, 0.5f}, {0, 640},
                                     {1000, 220}, {255, 226, 110, 255});
  auto& titleEffect = title.gameObject().AddComponent<TextEffect>();
  titleEffect.effectType = TextEffect::EffectType::SWING;
  titleEffect.strength = {4, 8};
  uikit::Label(scene, "Tagline", main, "catch the eggs, dodge the bombs", 44, {0.5f, 0.5f},
               {0, 510}, {1000, 70}, {200, 214, 255, 255});

  uikit::Image(scene, "Hero", main, "egg_gold", {0.5f, 0.5f}, {0, 290}, {240, 300});

  UiText& best = uikit::Label(scene, "Best", main, "Best: 0", 64, {0.5f, 0.5f}, {0, 80}, {900, 90});
  best.gameObject().AddComponent<Indicators>().indicatorType = Indicators::IndicatorType::HIGHSCORE;

  // Tickets, top left: the continues left.
  GameObject& tickets = uikit::Element(scene, "Tickets", &main, {0, 1}, {170, -110}, {260, 120});
  uikit::Image(scene, "TicketIcon", tickets, "icon_ticket", {0.5f, 0.5f}, {-55, 0}, {110, 110});
  UiText& ticketCount =
      uikit::Label(scene, "TicketCount", tickets, "3", 72, {0.5f, 0.5f}, {70, 0}, {120, 110});
  ticketCount.gameObject().AddComponent<Indicators>().indicatorType =
      Indicators::IndicatorType::TICKET;

  UiButton& play = Button(scene, "PlayButton", main, "button_green", "icon_play", "PLAY",
                          {0.5f, 0.5f}, {0, -130}, {620, 190});
  play.onClick.push_back(WithClick([] {
    if (GameManager::Instance)
      GameManager::Instance->StartGame();
  }));

  UiButton& headStart = Button(scene, "HeadStartButton", main, "button_blue", "icon_rocket",
                               "HEAD START", {0.5f, 0.5f}, {0, -340}, {620, 140});
  headStart.onClick.push_back(WithClick([&ui] {
    if (ui.headStartUI)
      ui.headStartUI->SetActive(true);
  }));

  // The row of round controls.
  struct Round {
    const char* name;
    const char* icon;
  };
  const float y = -560, step = 190;
  UiButton& board = Button(scene, "LeaderboardButton", main, "button_round", "icon_trophy", "",
                           {0.5f, 0.5f}, {-2 * step, y}, {160, 160});
  board.onClick.push_back(WithClick([&ui] { ui.ShowMainLeaderboard(); }));
  UiButton& achievements = Button(scene, "AchievementsButton", main, "button_round", "icon_star",
                                  "", {0.5f, 0.5f}, {-step, y}, {160, 160});
  // Signed out, the game-services controls sign in first.
  auto& opener = main.AddComponent<GameServicesOpener>();
  achievements.onClick.push_back(
      WithClick([&opener] { opener.Open(&GameManager::ShowAchievements); }));
  UiButton& games = Button(scene, "GamesLeaderboardButton", main, "button_round", "icon_games", "",
                           {0.5f, 0.5f}, {0, y}, {160, 160});
  games.onClick.push_back(WithClick([&opener] { opener.Open(&GameManager::ShowLeaderboard); }));
  UiButton& signIn = Button(scene, "SignInButton", main, "button_round", "icon_user", "",
                            {0.5f, 0.5f}, {step, y}, {160, 160});
  signIn.onClick.push_back(WithClick([&opener] { opener.SignIn(); }));
  // Sharing needs the social sign-in: signed out, the control asks for it
  // first and shares once the player has signed in.
  UiButton& share = Button(scene, "ShareButton", main, "button_round", "icon_share", "",
                           {0.5f, 0.5f}, {2 * step, y}, {160, 160});
  share.onClick.push_back(WithClick([] {
    if (FacebookManager* social = FacebookManager::Instance)
      social->ShareOrSignIn();
  }));

  // The social sign-in, top centre (the round sign-in above is the game
  // services'). Signed in, it shows the player's name and opens the
  // account (the menu screens give it that action).
  UiButton& socialSignIn = Button(scene, "SocialSignInButton", main, "button_blue", "icon_user",
                                  "SIGN IN", {0.5f, 1}, {0, -110}, {480, 120});
  socialSignIn.onClick.push_back(WithClick([] {
    if (FacebookManager::Instance)
      FacebookManager::Instance->LogIn(true);
  }));
  auto& caption = socialSignIn.gameObject().AddComponent<SocialSignInLabel>();
  if (GameObject* label = socialSignIn.gameObject().FindChild("Caption"))
    caption.caption = label->GetComponent<UiText>();

  // Invitations, under the round controls: the friends who can be invited
  // are asked for (and logged), and the request dialog lets the player pick
  // whom to send the game's invitation to. Signed out, it asks to sign in.
  UiButton& invite = Button(scene, "InviteButton", main, "button_blue", "icon_user",
                            "INVITE FRIENDS", {0.5f, 0.5f}, {0, -760}, {660, 120});
  invite.onClick.push_back(WithClick([] {
    FacebookManager* social = FacebookManager::Instance;
    if (!social)
      return;
    if (!social->AmILoggedIn) {
      social->LogIn(true);
      return;
    }
    social->ReqInvitableFriends(25);
    social->SendAppRequest("Catch eggs with me in Eggfall!");
  }));

  // The sound switch, top right.
  UiButton& sound = Button(scene, "SoundButton", main, "button_sound_on", "", "", {1, 1},
                           {-110, -110}, {140, 140});
  auto& volume = sound.gameObject().AddComponent<VolumeSettings>();
  volume.soundButtonImage = sound.gameObject().GetComponent<UiImage>();
  volume.soundOnSprite = "button_sound_on";
  volume.soundOffSprite = "button_sound_off";
  volume.audioMixer = refs.audioMixer;
  sound.onClick.push_back(WithClick([&volume] { volume.SetSoundOnClick(); }));
}

}  // namespace eggfall
