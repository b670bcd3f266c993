#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/AdsNetwork.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonComponent.h"

namespace eggfall {

class UiButton;

/// The game's advertisements. Configures the ads SDK once, keeps one
/// rewarded ad, one interstitial and one banner loaded, turns a watched
/// rewarded ad into its reward (continuing a lost run or giving a new run a
/// head start), shows an interstitial when a run stops, and keeps the
/// current rewarded button interactable only while a reward can be given.
///
/// The SDK's event handlers do no game work themselves: each starts a
/// routine on this component, whose waits count game time. Without an ads
/// SDK (`Services::ads` null) nothing loads and the buttons stay off.
class AdManager final : public SingletonComponent<AdManager> {
 public:
  /// Scene settings: create and load each kind before the first frame (the
  /// banner is hidden at once).
  bool rewarded = false;
  bool interstitial = false;
  bool banner = false;
  /// Ad unit identifiers; every ad is made with these three on every
  /// platform (the iPhone ones are kept for the scene, never read).
  std::string rewardedAdID = "ca-app-pub-3940256099942544/5224354917";
  std::string interstitialID = "ca-app-pub-3940256099942544/1033173712";
  std::string bannerID = "ca-app-pub-3940256099942544/6300978111";
  std::string rewardedAdIDIphone;
  std::string interstitialIDIphone;
  std::string bannerIDIphone;
  /// Scene setting: the devices that get test ads (a build setting).
  std::vector<std::string> testDeviceIds;
  /// Scene setting: where the banner sits.
  AdPosition adPosition = AdPosition::Top;
  /// The current rewarded button: the one a `RewardedAdButtons` registered last.
  UiButton* rewardedButton = nullptr;

  void CreateAndLoadRewardedAd();
  void CreateAndLoadInterstitialAd();
  void CreateAndLoadBannerAd();
  void ShowBannerAd();
  void HideBannerAd();
  void DestroyBannerAd();
  /// The rewarded buttons' press: shows the rewarded ad if one is loaded.
  void UserChoseToWatchRewardedAd();
  /// Shows the interstitial, if loaded, when a draw from 0 to `showChance`
  /// − 1 comes up 0 (always for 0 or 1).
  void ShowInterstitialAd(int showChance);

  /// The request routine: every 10 s of game time while the rewarded ad is
  /// not loaded it makes a new one (and a new interstitial if that is not
  /// loaded either).
  Routine RequestAds();
  /// The re-creation routine after a rewarded ad closed.
  Routine CreateRewardedAd();
  /// The reward routine after a rewarded ad was watched.
  Routine GiveUserRewards();
  /// After an interstitial closed: a new one, and the pause screen back.
  Routine PauseAndBack();

  // The SDK's events.
  void HandleRewardedAdLoaded() {}
  void HandleRewardedAdFailedToLoad(const AdError& error) { (void)error; }
  void HandleRewardedAdOpening() {}
  void HandleRewardedAdFailedToShow(const AdError& error) { (void)error; }
  void HandleUserEarnedReward(const AdReward& reward);
  void HandleRewardedAdClosed();
  void HandleInterstitialAdLoaded() {}
  void HandleInterstitialAdClosed();

  /// True while an ad of that kind is loaded and ready to show.
  bool rewardedLoaded() const { return rewardedAd_ && rewardedAd_->IsLoaded(); }
  bool interstitialLoaded() const { return interstitialAd_ && interstitialAd_->IsLoaded(); }
  /// Fixes the interstitial draws (tests, seeded runs).
  void Seed(std::uint32_t seed) { draws_.seed(seed); }

 private:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

  AdsNetwork* ads() const;
  AdRequest ChildDirectedRequest() const;
  /// The reward the current button stands for; -1 without one.
  int CurrentButtonType() const;
  /// Lets an SDK handler reach this component only while it exists.
  template <class F>
  auto Guarded(F f);

  std::shared_ptr<RewardedAd> rewardedAd_;
  std::shared_ptr<InterstitialAd> interstitialAd_;
  std::shared_ptr<BannerView> bannerAd_;
  std::shared_ptr<int> alive_;
  std::mt19937 draws_{std::random_device{}()};
};

}  // namespace eggfall
