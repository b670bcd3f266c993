#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eggfall {

/// Where a banner sits on the screen, numbered as the ads SDK numbers them.
enum class AdPosition { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

/// The most mature content an ad may have.
enum class MaxAdContentRating { G, PG, T, MA };

/// Banner sizes; the game only uses the standard 320 x 50 banner.
enum class AdSize { Banner };

/// Applies to every ad request made after it is set.
struct RequestConfiguration {
  bool tagForChildDirectedTreatment = false;
  MaxAdContentRating maxAdContentRating = MaxAdContentRating::MA;
  /// Devices that get test ads: 32 upper-case hexadecimal characters each.
  std::vector<std::string> testDeviceIds;
};

/// One ad request, passed to every load.
struct AdRequest {
  bool tagForChildDirectedTreatment = false;
};

/// Why a load or a show failed.
struct AdError {
  int code = 0;
  std::string message;
};

/// What a rewarded ad grants; the game gives its own reward whatever it says.
struct AdReward {
  std::string type;
  double amount = 0;
};

/// An SDK event: handlers run in the order they were attached.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  AdEvent& operator+=(Handler handler) {
    handlers_.push_back(std::move(handler));
    return *this;
  }
  void Raise(Args... args) const {
    // A handler may attach more handlers; those wait for the next raise.
    const std::vector<Handler> now = handlers_;
    for (const Handler& h : now)
      h(args...);
  }
  std::size_t handlerCount() const { return handlers_.size(); }

 private:
  std::vector<Handler> handlers_;
};

/// A rewarded ad: loaded once, shown once. Events, in the order the SDK
/// raises them: loaded or failed to load after `LoadAd`; opening or failed
/// to show after `Show`; then earned reward (only when watched long enough)
/// and closed, in either order.
class RewardedAd {
 public:
  virtual ~RewardedAd() = default;

  AdEvent<> OnAdLoaded;
  AdEvent<const AdError&> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<const AdError&> OnAdFailedToShow;
  AdEvent<const AdReward&> OnUserEarnedReward;
  AdEvent<> OnAdClosed;

  virtual void LoadAd(const AdRequest& request) = 0;
  /// True once an ad is ready, false again after it was shown.
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

/// A full-screen ad with a close control. Events: loaded or failed to load
/// after `LoadAd`; opening, then closed, after `Show`.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;

  AdEvent<> OnAdLoaded;
  AdEvent<const AdError&> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdClosed;

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

/// A banner strip at a fixed place on the screen. It shows once loaded,
/// unless hidden; a destroyed banner never shows again.
class BannerView {
 public:
  virtual ~BannerView() = default;

  AdEvent<> OnAdLoaded;
  AdEvent<const AdError&> OnAdFailedToLoad;

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
};

/// The ads SDK, as the game uses it. A phone port binds the real SDK behind
/// it; the desktop has house ads of our own (`HouseAds`) and tests a
/// scriptable double (`ScriptedAds`).
///
/// Contracts:
/// - Every call returns at once. Events are raised later on the main
///   thread, never inside the call that caused them.
/// - The network keeps an ad alive while it shows; otherwise ads live as
///   long as their owner holds them. An ad's events may arrive after its
///   owner dropped it: handlers guard against their owner being gone.
/// - Nothing throws; failures arrive as `AdError` events.
class AdsNetwork {
 public:
  virtual ~AdsNetwork() = default;

  virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
  /// Whether the app is paused while a full-screen ad covers it (the SDK's
  /// setting for iPhone builds; the desktop honours it too).
  virtual void SetiOSAppPauseOnBackground(bool pause) = 0;
  /// `done` runs once the SDK is ready; ads may be created at once anyway.
  virtual void Initialize(std::function<void()> done) = 0;

  virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
};

}  // namespace eggfall
