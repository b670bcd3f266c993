#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdsNetwork.h"
#include "platform/core/SceneSystem.h"

namespace eggfall {

class Log;
class HouseAdScreen;
class HouseBannerStrip;

/// The desktop's ads SDK: house ads for the game itself, drawn from our own
/// assets, with no network. Ads load after a short delay; a rewarded ad
/// counts down a few seconds and grants its reward when watched to the
/// end (then closes by itself a moment later), or none when closed early;
/// an interstitial waits for its close control; a banner strip sits at its
/// position while loaded, shown and not destroyed.
///
/// Events are queued and raised by `Poll` (the scene's frame stage), so they
/// never arrive inside the call that caused them, and in the order the
/// phone SDK raises them: loaded; opening; earned reward; closed.
///
/// The full-screen screen and the banner strip are overlays that the app
/// puts on its overlay stack (banner below, full screen above).
class HouseAds final : public AdsNetwork {
 public:
  struct Timing {
    /// Real seconds from a load request to the loaded event.
    float loadSeconds = 1.5f;
    /// Real seconds a rewarded ad must be watched for its reward.
    float rewardSeconds = 5.0f;
    /// Real seconds the rewarded screen stays up after the reward.
    float afterRewardSeconds = 1.2f;
  };

  /// What the full-screen screen shows.
  enum class FullScreenKind { None, Rewarded, Interstitial };

  /// One load request as it reached the network, for tests and the log.
  struct LoadRecord {
    std::string kind;  // "rewarded", "interstitial", "banner"
    std::string adUnitId;
    AdRequest request;
  };

  explicit HouseAds(Log& log);
  HouseAds(Log& log, Timing timing);
  ~HouseAds() override;
  HouseAds(const HouseAds&) = delete;
  HouseAds& operator=(const HouseAds&) = delete;

  // AdsNetwork
  void SetRequestConfiguration(const RequestConfiguration& configuration) override;
  void SetiOSAppPauseOnBackground(bool pause) override { pauseOnBackground_ = pause; }
  void Initialize(std::function<void()> done) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override;

  /// Called with true when a full-screen ad covers the game and with false
  /// when it is gone, while pausing in the background is switched on (the
  /// app sends its pause hooks).
  void SetAppPauseHook(std::function<void(bool paused)> hook) { appPause_ = std::move(hook); }

  /// Advances loads by `realSeconds` and raises the queued events.
  void Poll(float realSeconds);

  /// The overlays to stack: the banner strip and the full-screen screen.
  HouseBannerStrip& bannerStrip() { return *banner_; }
  HouseAdScreen& fullScreen() { return *screen_; }

  // What is recorded and shown, for the screens and for tests.
  const std::optional<RequestConfiguration>& requestConfiguration() const { return config_; }
  bool pauseOnBackground() const { return pauseOnBackground_; }
  bool initialized() const { return initialized_; }
  const std::vector<LoadRecord>& loads() const { return loads_; }
  FullScreenKind fullScreenKind() const;
  /// Real seconds the full-screen ad has been up.
  float fullScreenSeconds() const { return showing_ ? showing_->elapsed : 0; }
  /// Seconds left until the rewarded ad's reward (0 once earned).
  float rewardSecondsLeft() const;
  bool rewardEarned() const { return showing_ && showing_->earned; }
  const Timing& timing() const { return timing_; }
  /// Whether the app is paused behind a full-screen ad right now.
  bool appPausedByAd() const { return appPaused_; }

  /// The full-screen screen's close control: a rewarded ad closed before
  /// its reward grants none.
  void CloseFullScreen();
  /// Advances the full-screen ad's clock (the screen's step).
  void StepFullScreen(float realSeconds);

  /// The banner a player would see now, if any: loaded, shown, not destroyed.
  struct BannerLook {
    AdPosition position = AdPosition::Top;
    std::string adUnitId;
  };
  std::optional<BannerLook> visibleBanner() const;

  class Rewarded;
  class Interstitial;
  class Banner;

 private:
  friend class Rewarded;
  friend class Interstitial;
  friend class Banner;

  struct PendingLoad {
    std::weak_ptr<void> ad;
    std::function<void()> complete;
    float secondsLeft = 0;
  };
  struct Showing {
    FullScreenKind kind = FullScreenKind::None;
    std::shared_ptr<Rewarded> rewarded;
    std::shared_ptr<Interstitial> interstitial;
    float elapsed = 0;
    bool earned = false;
  };

  void Queue(std::function<void()> event) { events_.push_back(std::move(event)); }
  void StartLoad(const char* kind, const std::string& unit, const AdRequest& request,
                 std::weak_ptr<void> ad, std::function<void()> complete);
  bool ShowRewarded(const std::shared_ptr<Rewarded>& ad);
  bool ShowInterstitial(const std::shared_ptr<Interstitial>& ad);
  void SetAppPaused(bool paused);

  Log& log_;
  Timing timing_;
  std::optional<RequestConfiguration> config_;
  bool pauseOnBackground_ = false;
  bool initialized_ = false;
  bool appPaused_ = false;
  std::function<void(bool)> appPause_;
  std::vector<LoadRecord> loads_;
  std::vector<PendingLoad> pending_;
  std::vector<std::function<void()>> events_;
  std::optional<Showing> showing_;
  std::vector<std::weak_ptr<Banner>> banners_;
  std::unique_ptr<HouseBannerStrip> banner_;
  std::unique_ptr<HouseAdScreen> screen_;
};

/// Polls the house ads once per frame, with the frame's real duration.
class HouseAdsSystem final : public SceneSystem {
 public:
  explicit HouseAdsSystem(HouseAds& ads) : ads_(ads) {}
  void Step(Scene& scene) override;

 private:
  HouseAds& ads_;
};

}  // namespace eggfall
