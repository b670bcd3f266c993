/*
 * Lets a test play the ad service by hand. Calls from the game only change flags, counters and
 * lists, and events come from methods the test calls, such as FinishLoading or Close. These
 * methods do not check the order they are called in, so the test decides the sequence.
 */
#include "platform/ads/ScriptedAds.h"

namespace eggfall {

void ScriptedAds::Rewarded::Show() {
  // Counted before the loaded check, so refused shows are included.
  ++showCalls;
  if (!loaded)
    return;  // the test raises the failure it wants, if any
  loaded = false;
  showing = true;
}

void ScriptedAds::Rewarded::FinishLoading() {
  // Set before the event, so a handler that calls Show at once finds the ad ready.
  loaded = true;
  OnAdLoaded.Raise();
}

void ScriptedAds::Rewarded::FailLoading(const AdError& error) {
  loaded = false;
  OnAdFailedToLoad.Raise(error);
}

void ScriptedAds::Rewarded::FailShowing(const AdError& error) {
  showing = false;
  OnAdFailedToShow.Raise(error);
}

void ScriptedAds::Rewarded::Earn(const AdReward& reward) {
  // `showing` is left alone, which lets a reward come before or after Close.
  OnUserEarnedReward.Raise(reward);
}

void ScriptedAds::Rewarded::Close() {
  showing = false;
  OnAdClosed.Raise();
}

void ScriptedAds::Interstitial::Show() {
  ++showCalls;
  if (!loaded)
    return;
  loaded = false;
  showing = true;
}

void ScriptedAds::Interstitial::FinishLoading() {
  loaded = true;
  OnAdLoaded.Raise();
}

void ScriptedAds::Interstitial::FailLoading(const AdError& error) {
  loaded = false;
  OnAdFailedToLoad.Raise(error);
}

void ScriptedAds::Interstitial::Close() {
  showing = false;
  OnAdClosed.Raise();
}

void ScriptedAds::Banner::FinishLoading() {
  loaded = true;
  OnAdLoaded.Raise();
}

void ScriptedAds::SetRequestConfiguration(const RequestConfiguration& c) {
  configuration = c;
  ++configurationsSet;
  // Created ads stay in these lists, so empty lists mean none was made yet. Once true, the flag
  // stays true through later configurations.
  if (rewardedAds.empty() && interstitialAds.empty() && banners.empty())
    configuredBeforeFirstAd = true;
}

void ScriptedAds::Initialize(std::function<void()> done) {
  ++initializeCalls;
  initDone_ = std::move(done);
}

void ScriptedAds::FinishInitializing() {
  // Moved to a local first, so a completion that calls Initialize can store a new one without
  // overwriting the function being run.
  if (auto done = std::move(initDone_))
    done();
}

std::shared_ptr<RewardedAd> ScriptedAds::CreateRewardedAd(const std::string& adUnitId) {
  rewardedAds.push_back(std::make_shared<Rewarded>(adUnitId));
  return rewardedAds.back();
}

std::shared_ptr<InterstitialAd> ScriptedAds::CreateInterstitialAd(const std::string& adUnitId) {
  interstitialAds.push_back(std::make_shared<Interstitial>(adUnitId));
  return interstitialAds.back();
}

std::shared_ptr<BannerView> ScriptedAds::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                          AdPosition position) {
  banners.push_back(std::make_shared<Banner>(adUnitId, size, position));
  return banners.back();
}

}  // namespace eggfall
