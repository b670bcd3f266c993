/*
 * Runs ads on timers and a queue of events. An ad's load request becomes a pending timer; Poll
 * counts it down, and the completion then marks the ad loaded and raises its event. Showing puts
 * the ad in the single `showing_` slot, which StepFullScreen advances and CloseFullScreen empties,
 * with the resulting events queued for Poll to raise. Both clocks must be driven: without Poll no
 * load finishes and no event arrives, and without StepFullScreen no reward is earned.
 */
#include "platform/ads/HouseAds.h"

#include <algorithm>

#include "platform/ads/HouseAdScreens.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace eggfall {

namespace {
// The load records are for tests and the log; a long session keeps the last.
constexpr std::size_t kMaxLoadRecords = 64;
}  // namespace

// The network is held by plain reference and must outlive the ad. The ad itself must be owned by a
// shared_ptr, because loading and showing both take their handles from that owner.
class HouseAds::Rewarded final : public RewardedAd,
                                 public std::enable_shared_from_this<HouseAds::Rewarded> {
 public:
  Rewarded(HouseAds& network, std::string unit) : network_(network), unit_(std::move(unit)) {}
  void LoadAd(const AdRequest& request) override {
    // A reload withdraws readiness at once, so the ad cannot be shown again until the new load
    // completes.
    loaded_ = false;
    // The completion holds the ad weakly. A strong pointer would sit in the pending list and keep
    // a dropped ad alive, so Poll would never see it expire.
    std::weak_ptr<Rewarded> self = weak_from_this();
    network_.StartLoad("rewarded", unit_, request, self, [self] {
      if (auto ad = self.lock()) {
        ad->loaded_ = true;
        ad->OnAdLoaded.Raise();
      }
    });
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    auto self = shared_from_this();
    // The network refuses while another full-screen ad is up. `loaded_` then stays true, so the
    // same ad can be shown later without a new load.
    if (!loaded_ || !network_.ShowRewarded(self)) {
      // The strong pointer keeps the ad alive until Poll has raised the failure, even if the
      // caller drops it right after this call.
      network_.Queue([self] { self->OnAdFailedToShow.Raise(AdError{1, "The ad is not ready"}); });
      return;
    }
    // One load is good for one show.
    loaded_ = false;
  }

 private:
  HouseAds& network_;
  std::string unit_;
  bool loaded_ = false;
};

class HouseAds::Interstitial final : public InterstitialAd,
                                     public std::enable_shared_from_this<HouseAds::Interstitial> {
 public:
  Interstitial(HouseAds& network, std::string unit) : network_(network), unit_(std::move(unit)) {}
  void LoadAd(const AdRequest& request) override {
    loaded_ = false;
    std::weak_ptr<Interstitial> self = weak_from_this();
    network_.StartLoad("interstitial", unit_, request, self, [self] {
      if (auto ad = self.lock()) {
        ad->loaded_ = true;
        ad->OnAdLoaded.Raise();
      }
    });
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    // A refused show raises no event here, unlike the rewarded ad's, and leaves `loaded_` as it
    // was.
    if (loaded_ && network_.ShowInterstitial(shared_from_this()))
      loaded_ = false;
  }

 private:
  HouseAds& network_;
  std::string unit_;
  bool loaded_ = false;
};

class HouseAds::Banner final : public BannerView,
                               public std::enable_shared_from_this<HouseAds::Banner> {
 public:
  Banner(HouseAds& network, std::string unit, AdPosition position)
      : network_(network), unit_(std::move(unit)), position_(position) {}
  // `loaded_` is not cleared here, so a banner already on screen stays up while its new load runs.
  void LoadAd(const AdRequest& request) override {
    if (destroyed_)
      return;
    std::weak_ptr<Banner> self = weak_from_this();
    network_.StartLoad("banner", unit_, request, self, [self] {
      // Destroy may come between the request and its completion, so the flag is tested again here.
      if (auto ad = self.lock(); ad && !ad->destroyed_) {
        ad->loaded_ = true;
        ad->OnAdLoaded.Raise();
      }
    });
  }
  void Show() override { hidden_ = false; }
  void Hide() override { hidden_ = true; }
  void Destroy() override { destroyed_ = true; }

  bool visible() const { return loaded_ && !hidden_ && !destroyed_; }
  AdPosition position() const { return position_; }
  const std::string& unit() const { return unit_; }

 private:
  HouseAds& network_;
  std::string unit_;
  AdPosition position_;
  bool loaded_ = false;
  bool hidden_ = false;
  bool destroyed_ = false;
};

HouseAds::HouseAds(Log& log) : HouseAds(log, Timing{}) {}

// The overlays receive a reference to an object still under construction, which works because
// their constructors only store it.
HouseAds::HouseAds(Log& log, Timing timing)
    : log_(log),
      timing_(timing),
      banner_(std::make_unique<HouseBannerStrip>(*this)),
      screen_(std::make_unique<HouseAdScreen>(*this)) {}

// Defined here because the unique_ptr members need the complete overlay types to delete them, and
// the header only declares those types.
HouseAds::~HouseAds() = default;

void HouseAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
  config_ = configuration;
  log_.Info(std::string("House ads: requests are ") +
            (configuration.tagForChildDirectedTreatment ? "child-directed" : "not child-directed") +
            ", " + std::to_string(configuration.testDeviceIds.size()) + " test device(s)");
}

// The flag is set at once, while `done` waits for the next Poll like any other event.
void HouseAds::Initialize(std::function<void()> done) {
  initialized_ = true;
  if (done)
    Queue(std::move(done));
}

std::shared_ptr<RewardedAd> HouseAds::CreateRewardedAd(const std::string& adUnitId) {
  return std::make_shared<Rewarded>(*this, adUnitId);
}

std::shared_ptr<InterstitialAd> HouseAds::CreateInterstitialAd(const std::string& adUnitId) {
  return std::make_shared<Interstitial>(*this, adUnitId);
}

std::shared_ptr<BannerView> HouseAds::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) {
  (void)size;  // the strip is always the standard banner
  auto banner = std::make_shared<Banner>(*this, adUnitId, position);
  // Dropped banners leave the list as it is walked.
  std::erase_if(banners_, [](const std::weak_ptr<Banner>& b) { return b.expired(); });
  // The list holds the banner weakly, so the caller's pointer decides its lifetime. Appending
  // keeps creation order, which visibleBanner relies on.
  banners_.push_back(banner);
  return banner;
}

void HouseAds::StartLoad(const char* kind, const std::string& unit, const AdRequest& request,
                         std::weak_ptr<void> ad, std::function<void()> complete) {
  // With 64 records held, the next load drops the oldest one before adding its own.
  if (loads_.size() >= kMaxLoadRecords)
    loads_.erase(loads_.begin());
  loads_.push_back({kind, unit, request});
  // A second load of the same ad restarts it.
  std::erase_if(pending_, [&](const PendingLoad& p) {
    // Weak pointers have no equality operator. When neither owner orders before the other they
    // share one, and this holds for expired pointers too.
    return !p.ad.owner_before(ad) && !ad.owner_before(p.ad);
  });
  pending_.push_back({std::move(ad), std::move(complete), timing_.loadSeconds});
}

// With a 1.5 s load and polls of 0.5 s, the third poll brings the timer to 0 and raises the loaded
// event in that same call.
void HouseAds::Poll(float realSeconds) {
  // Loads whose ad was dropped are forgotten; finished ones raise loaded.
  std::vector<std::function<void()>> finished;
  for (auto it = pending_.begin(); it != pending_.end();) {
    it->secondsLeft -= realSeconds;
    // Expiry is tested before the timer, so a dropped ad's completion is discarded even when it is
    // due.
    if (it->ad.expired()) {
      it = pending_.erase(it);
    } else if (it->secondsLeft <= 0) {
      finished.push_back(std::move(it->complete));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Completions go behind events already waiting, so older events are raised first.
  for (auto& f : finished)
    Queue(std::move(f));
  // Events raised by these handlers (a new load, a show) wait for the next poll.
  std::vector<std::function<void()>> now;
  // Handlers may call Queue, which appends to `events_`; walking that vector directly could leave
  // the loop with invalid iterators.
  now.swap(events_);
  for (auto& event : now)
    event();
}

HouseAds::FullScreenKind HouseAds::fullScreenKind() const {
  return showing_ ? showing_->kind : FullScreenKind::None;
}

float HouseAds::rewardSecondsLeft() const {
  if (!showing_ || showing_->kind != FullScreenKind::Rewarded || showing_->earned)
    return 0;
  // With 5 s needed and 3.5 s elapsed this gives 1.5.
  return std::max(0.0f, timing_.rewardSeconds - showing_->elapsed);
}

bool HouseAds::ShowRewarded(const std::shared_ptr<Rewarded>& ad) {
  if (showing_)
    return false;
  // The slot shares ownership, so the ad survives on screen even if the game lets go of it.
  showing_ = Showing{FullScreenKind::Rewarded, ad, nullptr};
  Queue([ad] { ad->OnAdOpening.Raise(); });
  log_.Info("House ads: rewarded ad shown");
  // The pause hook runs inside this call, ahead of the queued opening event.
  SetAppPaused(true);
  return true;
}

bool HouseAds::ShowInterstitial(const std::shared_ptr<Interstitial>& ad) {
  if (showing_)
    return false;
  showing_ = Showing{FullScreenKind::Interstitial, nullptr, ad};
  Queue([ad] { ad->OnAdOpening.Raise(); });
  log_.Info("House ads: interstitial shown");
  SetAppPaused(true);
  return true;
}

void HouseAds::StepFullScreen(float realSeconds) {
  if (!showing_)
    return;
  showing_->elapsed += realSeconds;
  // An interstitial only gathers elapsed time; it has no reward and no automatic close.
  if (showing_->kind != FullScreenKind::Rewarded)
    return;
  // `earned` makes the reward a single event. By default it comes at 5 s and the close at 6.2 s;
  // one step of 7 s does both, with the reward queued first.
  if (!showing_->earned && showing_->elapsed >= timing_.rewardSeconds) {
    showing_->earned = true;
    auto ad = showing_->rewarded;
    Queue([ad] { ad->OnUserEarnedReward.Raise(AdReward{"Reward", 1}); });
    log_.Info("House ads: rewarded ad watched to the end");
  }
  if (showing_->earned && showing_->elapsed >= timing_.rewardSeconds + timing_.afterRewardSeconds)
    CloseFullScreen();
}

void HouseAds::CloseFullScreen() {
  if (!showing_)
    return;
  Showing was = std::move(*showing_);
  // The slot is emptied before the pause hook runs, so the hook already finds the screen free.
  showing_.reset();
  if (was.rewarded) {
    auto ad = was.rewarded;
    if (!was.earned)
      log_.Info("House ads: rewarded ad closed early, no reward");
    Queue([ad] { ad->OnAdClosed.Raise(); });
  } else if (was.interstitial) {
    auto ad = was.interstitial;
    Queue([ad] { ad->OnAdClosed.Raise(); });
  }
  SetAppPaused(false);
}

void HouseAds::SetAppPaused(bool paused) {
  if (!pauseOnBackground_ || paused == appPaused_)
    return;
  // Stored before the hook is called, so a hook that asks appPausedByAd gets the new state.
  appPaused_ = paused;
  if (appPause_)
    appPause_(paused);
}

// Dropped banners fail to lock and are skipped, and a hidden newer banner lets an older visible
// one be found.
std::optional<HouseAds::BannerLook> HouseAds::visibleBanner() const {
  // The newest visible banner is on top.
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it)
    if (auto banner = it->lock(); banner && banner->visible())
      return BannerLook{banner->position(), banner->unit()};
  return std::nullopt;
}

void HouseAdsSystem::Step(Scene& scene) {
  // Unscaled time keeps load delays independent of the game's time scale.
  ads_.Poll(scene.time().unscaledDeltaTime);
}

}  // namespace eggfall
