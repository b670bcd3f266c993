/*
 * Makes and loads rewarded, interstitial and banner ads through the ads SDK, and turns their
 * events into changes in the game. Event handlers hooked onto an ad only start routines, which
 * wait a moment and then give the reward, make the next ad or pause the game again. An endless
 * routine retries missing ads in the background, while a per-frame check switches the current
 * rewarded button on or off. The liveness token made on creation must exist before any ad is
 * hooked up, since each handler tests it before touching the component.
 */
#include "services/AdManager.h"

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/BetterWaitForSeconds.h"
#include "platform/core/GameObject.h"
#include "platform/core/RandomDraws.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/UI_Manager.h"
#include "services/RewardedAdButtons.h"

namespace eggfall {

namespace {
constexpr float kRequestPassSeconds = 10.0f;
constexpr float kRewardDelaySeconds = 0.5f;
constexpr float kRecreateRewardedSeconds = 0.5f;
constexpr float kRecreateInterstitialSeconds = 0.1f;

GameData* Record() {
  return GameManager::Instance ? GameManager::Instance->gameData : nullptr;
}
}  // namespace

// Defined ahead of the functions that use it, because its deduced return type has to be known at
// each call.
template <class F>
auto AdManager::Guarded(F f) {
  // An ad may outlive this component (the SDK keeps a showing ad): its late
  // events must not reach a destroyed one.
  std::weak_ptr<int> alive = alive_;
  return [alive, f](auto&&... args) {
    if (!alive.expired())
      f(args...);
  };
}

void AdManager::OnCreate() {
  // Only the lifetime of this int counts, its value is never read. A handler wrapped before this
  // line would hold an expired pointer and stay silent.
  alive_ = std::make_shared<int>(0);
  ClaimInstance();
}

void AdManager::OnDestroyed() {
  alive_.reset();
  ReleaseInstance();
}

AdsNetwork* AdManager::ads() const {
  return services().ads;
}

AdRequest AdManager::ChildDirectedRequest() const {
  AdRequest request;
  request.tagForChildDirectedTreatment = true;
  return request;
}

void AdManager::OnFirstFrame() {
  // The child-directed treatment and the G rating are set before the loads below, so those
  // requests already run under them.
  if (AdsNetwork* network = ads()) {
    RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = true;
    configuration.maxAdContentRating = MaxAdContentRating::G;
    configuration.testDeviceIds = testDeviceIds;
    network->SetiOSAppPauseOnBackground(true);
    network->SetRequestConfiguration(configuration);
    network->Initialize([] {});
  }
  if (rewarded)
    CreateAndLoadRewardedAd();
  if (interstitial)
    CreateAndLoadInterstitialAd();
  if (banner) {
    CreateAndLoadBannerAd();
    HideBannerAd();
  }
  // Runs whatever the flags above say: they govern only the loads at start, and the first pass
  // after 10 s requests a rewarded ad and an interstitial if none is loaded.
  StartRoutine(RequestAds());
}

void AdManager::OnFrame() {
  if (!rewardedButton)
    return;
  const GameData* record = Record();
  // Recomputed every frame, so a value set elsewhere lasts only until the next one. Without a
  // player record the button is off.
  rewardedButton->interactable = rewardedLoaded() && record && record->continueTicket >= 1;
}

// ---- making and loading ----

void AdManager::CreateAndLoadRewardedAd() {
  AdsNetwork* network = ads();
  if (!network)
    return;
  // The previous ad is dropped, not destroyed: its late events still come.
  rewardedAd_ = network->CreateRewardedAd(rewardedAdID);
  RewardedAd& ad = *rewardedAd_;
  // Handlers are attached before LoadAd, so that an event raised during loading finds them in
  // place.
  ad.OnAdLoaded += Guarded([this] { HandleRewardedAdLoaded(); });
  ad.OnAdFailedToLoad += Guarded([this](const AdError& e) { HandleRewardedAdFailedToLoad(e); });
  ad.OnAdOpening += Guarded([this] { HandleRewardedAdOpening(); });
  ad.OnAdFailedToShow += Guarded([this](const AdError& e) { HandleRewardedAdFailedToShow(e); });
  ad.OnUserEarnedReward += Guarded([this](const AdReward& r) { HandleUserEarnedReward(r); });
  ad.OnAdClosed += Guarded([this] { HandleRewardedAdClosed(); });
  ad.LoadAd(ChildDirectedRequest());
}

void AdManager::CreateAndLoadInterstitialAd() {
  AdsNetwork* network = ads();
  if (!network)
    return;
  interstitialAd_ = network->CreateInterstitialAd(interstitialID);
  InterstitialAd& ad = *interstitialAd_;
  ad.OnAdClosed += Guarded([this] { HandleInterstitialAdClosed(); });
  ad.OnAdLoaded += Guarded([this] { HandleInterstitialAdLoaded(); });
  ad.LoadAd(ChildDirectedRequest());
}

void AdManager::CreateAndLoadBannerAd() {
  AdsNetwork* network = ads();
  if (!network)
    return;
  bannerAd_ = network->CreateBannerView(bannerID, AdSize::Banner, adPosition);
  bannerAd_->LoadAd(ChildDirectedRequest());
}

void AdManager::ShowBannerAd() {
  if (bannerAd_)
    bannerAd_->Show();
}

void AdManager::HideBannerAd() {
  if (bannerAd_)
    bannerAd_->Hide();
}

void AdManager::DestroyBannerAd() {
  if (bannerAd_)
    bannerAd_->Destroy();
}

// ---- showing ----

void AdManager::UserChoseToWatchRewardedAd() {
  if (rewardedLoaded())
    rewardedAd_->Show();
}

// With 4 the draw is 0 to 3, a one in four chance; with 1, 0 or a negative number it stays 0. The
// draw is made even when no ad is loaded, so a seeded sequence does not depend on loading.
void AdManager::ShowInterstitialAd(int showChance) {
  int draw = 0;
  if (showChance > 1)
    draw = UniformInt(draws_, 0, showChance - 1);
  if (draw == 0 && interstitialLoaded())
    interstitialAd_->Show();
}

// ---- events and their routines ----

void AdManager::HandleUserEarnedReward(const AdReward& reward) {
  (void)reward;  // the game's rewards are its own, whatever the ad grants
  StartRoutine(GiveUserRewards());
}

void AdManager::HandleRewardedAdClosed() {
  StartRoutine(CreateRewardedAd());
}

void AdManager::HandleInterstitialAdClosed() {
  StartRoutine(PauseAndBack());
}

// Each turn of the outer loop waits at least once, so it never spins. Counting from a loaded ad at
// 0 s, one gone at 12 s is noticed at 20 s and replaced at 30 s, unless its closing brought a new
// one sooner.
Routine AdManager::RequestAds() {
  for (;;) {
    while (!rewardedLoaded()) {
      co_await BetterWaitForSeconds::Wait(kRequestPassSeconds);
      // Asked again after the wait: an ad may have finished loading meanwhile, and making another
      // would drop it.
      if (!rewardedLoaded())
        CreateAndLoadRewardedAd();
      if (!interstitialLoaded())
        CreateAndLoadInterstitialAd();
    }
    while (rewardedLoaded())
      co_await BetterWaitForSeconds::Wait(kRequestPassSeconds);
  }
}

Routine AdManager::CreateRewardedAd() {
  co_await BetterWaitForSeconds::Wait(kRecreateRewardedSeconds);
  CreateAndLoadRewardedAd();
}

int AdManager::CurrentButtonType() const {
  if (!rewardedButton)
    return -1;
  const auto* buttons = rewardedButton->gameObject().GetComponent<RewardedAdButtons>();
  return buttons ? static_cast<int>(buttons->adButtonType) : -1;
}

Routine AdManager::GiveUserRewards() {
  co_await BetterWaitForSeconds::Wait(kRewardDelaySeconds);
  using Type = RewardedAdButtons::AdButtonType;
  // The button current now decides, not the one current at the press.
  if (CurrentButtonType() == static_cast<int>(Type::REWARDED_CONTINUE)) {
    if (GameManager::Instance)
      GameManager::Instance->ContinueGameAfterLose();
    if (UI_Manager::Instance) {
      UI_Manager::Instance->CloseContinueUI();
      UI_Manager::Instance->ShowGameUI();
    }
    // Only a continue uses up a ticket; the head start below takes none.
    if (GameData* record = Record())
      --record->continueTicket;
  }
  if (CurrentButtonType() == static_cast<int>(Type::REWARDED_HEADSTART)) {
    if (GameManager::Instance)
      GameManager::Instance->HeadStartGame();
    if (UI_Manager::Instance) {
      UI_Manager::Instance->ShowGameUI();
      UI_Manager::Instance->CloseHeadStartUI();
    }
  }
}

Routine AdManager::PauseAndBack() {
  co_await BetterWaitForSeconds::Wait(kRecreateInterstitialSeconds);
  CreateAndLoadInterstitialAd();
  const UI_Manager* ui = UI_Manager::Instance;
  // The screen is tested after the wait, so a game whose pause screen has closed by then is not
  // paused again.
  if (ui && ui->pauseUI && ui->pauseUI->activeInHierarchy() && GameManager::Instance)
    GameManager::Instance->PauseGame();
}

}  // namespace eggfall
