#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdsNetwork.h"

namespace eggfall {

/// The ads SDK for tests: nothing happens by itself. Every ad records what
/// it was asked, and the test raises its events when it wants, in any order
/// (a load that fails, a load that takes long, a show that fails, a reward
/// before or after the close, a close without a reward).
class ScriptedAds final : public AdsNetwork {
 public:
  class Rewarded final : public RewardedAd {
   public:
    explicit Rewarded(std::string unit) : unitId(std::move(unit)) {}
    const std::string unitId;
    std::vector<AdRequest> requests;
    int showCalls = 0;
    bool loaded = false;
    bool showing = false;

    void LoadAd(const AdRequest& request) override { requests.push_back(request); }
    bool IsLoaded() const override { return loaded; }
    void Show() override;

    /// The load finishes: loaded, then the loaded event.
    void FinishLoading();
    void FailLoading(const AdError& error = {3, "No fill"});
    /// The shown ad's own events.
    void Open() { OnAdOpening.Raise(); }
    void FailShowing(const AdError& error = {1, "Ad not ready"});
    void Earn(const AdReward& reward = {"coins", 1});
    void Close();
  };

  class Interstitial final : public InterstitialAd {
   public:
    explicit Interstitial(std::string unit) : unitId(std::move(unit)) {}
    const std::string unitId;
    std::vector<AdRequest> requests;
    int showCalls = 0;
    bool loaded = false;
    bool showing = false;

    void LoadAd(const AdRequest& request) override { requests.push_back(request); }
    bool IsLoaded() const override { return loaded; }
    void Show() override;

    void FinishLoading();
    void FailLoading(const AdError& error = {3, "No fill"});
    void Open() { OnAdOpening.Raise(); }
    void Close();
  };

  class Banner final : public BannerView {
   public:
    Banner(std::string unit, AdSize s, AdPosition p)
        : unitId(std::move(unit)), size(s), position(p) {}
    const std::string unitId;
    const AdSize size;
    const AdPosition position;
    std::vector<AdRequest> requests;
    bool loaded = false;
    bool hidden = false;
    bool destroyed = false;

    void LoadAd(const AdRequest& request) override { requests.push_back(request); }
    void Show() override { hidden = false; }
    void Hide() override { hidden = true; }
    void Destroy() override { destroyed = true; }
    /// What a player would see: a loaded banner, not hidden, not destroyed.
    bool visible() const { return loaded && !hidden && !destroyed; }

    void FinishLoading();
  };

  // AdsNetwork
  void SetRequestConfiguration(const RequestConfiguration& configuration) override;
  void SetiOSAppPauseOnBackground(bool pause) override { pauseOnBackground = pause; }
  void Initialize(std::function<void()> done) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override;

  /// What the game asked for, in order.
  std::optional<RequestConfiguration> configuration;
  /// How many times a configuration was set, and whether it was set before
  /// the first ad was made.
  int configurationsSet = 0;
  bool configuredBeforeFirstAd = false;
  std::optional<bool> pauseOnBackground;
  int initializeCalls = 0;
  /// Every ad ever made, oldest first (the game drops old ones; we keep them
  /// so their late events can still be raised).
  std::vector<std::shared_ptr<Rewarded>> rewardedAds;
  std::vector<std::shared_ptr<Interstitial>> interstitialAds;
  std::vector<std::shared_ptr<Banner>> banners;

  /// Runs the completion handed to `Initialize`.
  void FinishInitializing();
  /// The newest ad of each kind, or null.
  Rewarded* latestRewarded() const {
    return rewardedAds.empty() ? nullptr : rewardedAds.back().get();
  }
  Interstitial* latestInterstitial() const {
    return interstitialAds.empty() ? nullptr : interstitialAds.back().get();
  }
  Banner* latestBanner() const { return banners.empty() ? nullptr : banners.back().get(); }

 private:
  std::function<void()> initDone_;
};

}  // namespace eggfall
