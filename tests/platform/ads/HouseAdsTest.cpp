// The desktop's house ads as the game's ads SDK: what is recorded, when
// ads load, the order of their events, the full-screen screen's countdown
// and close control, pausing the app behind it, and the banner strip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/HouseAdScreens.h"
#include "platform/ads/HouseAds.h"
#include "platform/core/Log.h"
#include "platform/ui/Overlay.h"

namespace eggfall {
namespace {

// Each test gets its own log, network and event list. Events and pauses are kept apart because
// they arrive differently: ad events wait for the next Poll, while the pause hook has already run
// when Show or a close returns.
struct HouseAdsTest : ::testing::Test {
  Log log;
  // Load delay, watching time before the reward, and the moment the screen stays up once it is
  // earned: 1.5 s, 5 s and 1.2 s in the tests below. It must be declared above ads, since members
  // are built in declaration order and ads takes both log and timing.
  HouseAds::Timing timing{1.5f, 5.0f, 1.2f};
  HouseAds ads{log, timing};
  std::vector<std::string> events;
  std::vector<bool> pauses;

  HouseAdsTest() {
    log.SetEcho(false);
    ads.SetAppPauseHook([this](bool paused) { pauses.push_back(paused); });
  }

  // Frames of the app: the network's poll, then the overlays' step.
  void Frames(float seconds, float dt = 1.0f / 60) {
    // Adding 1/60 in floats can run one step more or less than the exact count, so tests stay at
    // least a tenth of a second clear of each limit.
    for (float t = 0; t < seconds; t += dt) {
      ads.Poll(dt);
      // Checked anew on each frame, because a step may close the screen in the middle of the loop.
      if (ads.fullScreen().visible())
        ads.fullScreen().Step(dt);
    }
    // A last poll of no length lets out events queued by the final Step without moving the clock
    // on.
    ads.Poll(0);
  }

  // Every ad made here writes to the same events list without saying which ad spoke, so a test
  // with two ads tells them apart by order alone. The caller holds the returned pointer for as
  // long as the ad should live.
  std::shared_ptr<RewardedAd> Rewarded() {
    auto ad = ads.CreateRewardedAd("unit-r");
    ad->OnAdLoaded += [this] { events.push_back("loaded"); };
    ad->OnAdFailedToLoad += [this](const AdError&) { events.push_back("failed to load"); };
    ad->OnAdOpening += [this] { events.push_back("opening"); };
    ad->OnAdFailedToShow += [this](const AdError&) { events.push_back("failed to show"); };
    ad->OnUserEarnedReward += [this](const AdReward&) { events.push_back("earned"); };
    ad->OnAdClosed += [this] { events.push_back("closed"); };
    return ad;
  }

  // Presses and lets go at the middle of the close control, placed from the current picture size.
  // It doesn't poll, so the screen is gone on return but "closed" reaches the list only with the
  // next Frames.
  void TapClose() {
    HouseAdScreen& screen = ads.fullScreen();
    const OverlayRect r = HouseAdScreen::CloseRect(screen.pictureSize());
    const Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
    screen.PointerDown(at);
    screen.PointerUp(at);
  }

  using Events = std::vector<std::string>;
};

TEST_F(HouseAdsTest, RecordsTheRequestConfigurationAndEveryRequest) {
  EXPECT_FALSE(ads.requestConfiguration().has_value());
  RequestConfiguration c;
  c.tagForChildDirectedTreatment = true;
  c.maxAdContentRating = MaxAdContentRating::G;
  c.testDeviceIds = {"3F480A5023BAFFDAB2AD4206625319EC"};
  ads.SetRequestConfiguration(c);
  ads.SetiOSAppPauseOnBackground(true);
  bool ready = false;
  ads.Initialize([&] { ready = true; });
  // The callback is held back until a poll, so a caller can finish its own setup after Initialize
  // before being called.
  EXPECT_FALSE(ready) << "never inside the call";
  ads.Poll(0);
  EXPECT_TRUE(ready);

  // Has to be an ASSERT: the lines below read through the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(ads.requestConfiguration().has_value());
  EXPECT_TRUE(ads.requestConfiguration()->tagForChildDirectedTreatment);
  EXPECT_EQ(ads.requestConfiguration()->maxAdContentRating, MaxAdContentRating::G);
  EXPECT_EQ(ads.requestConfiguration()->testDeviceIds, c.testDeviceIds);
  EXPECT_TRUE(ads.pauseOnBackground());

  auto r = ads.CreateRewardedAd("unit-r");
  r->LoadAd(AdRequest{true});
  auto b = ads.CreateBannerView("unit-b", AdSize::Banner, AdPosition::Bottom);
  // Tagged false although the configuration above says true, which shows that the record keeps
  // each request's own flag. No poll is needed, since LoadAd records the request before it
  // returns.
  b->LoadAd(AdRequest{false});
  ASSERT_EQ(ads.loads().size(), 2u);
  EXPECT_EQ(ads.loads()[0].kind, "rewarded");
  EXPECT_EQ(ads.loads()[0].adUnitId, "unit-r");
  EXPECT_TRUE(ads.loads()[0].request.tagForChildDirectedTreatment);
  EXPECT_EQ(ads.loads()[1].kind, "banner");
  EXPECT_FALSE(ads.loads()[1].request.tagForChildDirectedTreatment);
}

TEST_F(HouseAdsTest, RewardedAdLoadsAfterADelayAndRaisesItsEventsInOrder) {
  auto ad = Rewarded();
  ad->LoadAd({true});
  EXPECT_FALSE(ad->IsLoaded());
  // One second is short of the 1.5 s load delay; the 0.6 s that follow bring it to 1.6 s.
  Frames(1.0f);
  EXPECT_FALSE(ad->IsLoaded()) << "loads take a moment";
  Frames(0.6f);
  EXPECT_TRUE(ad->IsLoaded());
  EXPECT_EQ(events, Events{"loaded"});

  ad->Show();
  EXPECT_FALSE(ad->IsLoaded()) << "a shown ad is used up";
  EXPECT_EQ(events, Events{"loaded"}) << "never inside the call";
  EXPECT_TRUE(ads.fullScreen().visible());
  EXPECT_EQ(ads.fullScreenKind(), HouseAds::FullScreenKind::Rewarded);
  Frames(2.0f);
  EXPECT_EQ(events, (Events{"loaded", "opening"}));
  // Two of the five seconds are watched, leaving three. The tolerance of 0.05 covers a few frames
  // of about 0.017 s.
  EXPECT_NEAR(ads.rewardSecondsLeft(), 3.0f, 0.05f);
  // That makes 5.1 s on screen, just past the reward at 5 s. The screen then holds for 1.2 s,
  // until about 6.2 s, and the next 1.3 s carry the test beyond that to 6.4 s.
  Frames(3.1f);
  EXPECT_EQ(events, (Events{"loaded", "opening", "earned"}));
  EXPECT_TRUE(ads.fullScreen().visible()) << "the screen says so for a moment";
  Frames(1.3f);
  EXPECT_EQ(events, (Events{"loaded", "opening", "earned", "closed"}));
  EXPECT_FALSE(ads.fullScreen().visible());
}

TEST_F(HouseAdsTest, ClosedEarlyTheRewardedAdGrantsNothing) {
  struct Case {
    const char* how;
    bool byKey;
  };
  // Both ways of closing run on the same network, so the second pass also shows that an ad closed
  // early leaves the screen free for the next one.
  for (const Case& c : {Case{"close control", false}, Case{"Escape", true}}) {
    SCOPED_TRACE(c.how);
    events.clear();
    auto ad = Rewarded();
    ad->LoadAd({true});
    Frames(2);
    ad->Show();
    // Half a second before the reward is due at 5 s.
    Frames(4.5f);
    if (c.byKey)
      ads.fullScreen().KeyPressed(OverlayKey::Escape);
    else
      TapClose();
    EXPECT_FALSE(ads.fullScreen().visible());
    // Long enough that a countdown still running behind the closed screen would reach its end and
    // add "earned" to the list.
    Frames(5);
    EXPECT_EQ(events, (Events{"loaded", "opening", "closed"}));
  }
}

TEST_F(HouseAdsTest, APressBesideTheCloseControlKeepsTheAdUp) {
  auto ad = Rewarded();
  ad->LoadAd({true});
  Frames(2);
  ad->Show();
  Frames(1);
  const Vector2 size = ads.fullScreen().pictureSize();
  ads.fullScreen().PointerDown({size.x / 2, size.y / 2});
  ads.fullScreen().PointerUp({size.x / 2, size.y / 2});
  EXPECT_TRUE(ads.fullScreen().visible());
  // Pressed on the control but let go elsewhere: no close either.
  const OverlayRect r = HouseAdScreen::CloseRect(size);
  // Just inside the corner of the control, so the press itself counts. A close needs both the
  // press and the release on the control.
  ads.fullScreen().PointerDown({r.x + 1, r.y + 1});
  ads.fullScreen().PointerUp({size.x / 2, size.y / 2});
  EXPECT_TRUE(ads.fullScreen().visible());
}

TEST_F(HouseAdsTest, ShowingAnAdThatIsNotReadyFails) {
  auto ad = Rewarded();
  // Nothing has been loaded. The refusal comes as an event on a later poll, like the others, and
  // the same ad can still be loaded afterwards.
  ad->Show();
  Frames(0.1f);
  EXPECT_EQ(events, Events{"failed to show"});
  EXPECT_FALSE(ads.fullScreen().visible());

  // Nor can a second full-screen ad cover the first.
  events.clear();
  ad->LoadAd({true});
  auto other = Rewarded();
  other->LoadAd({true});
  Frames(2);
  ad->Show();
  other->Show();
  Frames(0.1f);
  // Both loads finish within the two seconds. The last two entries follow the order of the Show
  // calls: the first ad opens, then the other is turned away.
  EXPECT_EQ(events, (Events{"loaded", "loaded", "opening", "failed to show"}));
  EXPECT_TRUE(other->IsLoaded()) << "the refused ad is kept for later";
}

TEST_F(HouseAdsTest, InterstitialStaysUpUntilClosed) {
  auto ad = ads.CreateInterstitialAd("unit-i");
  ad->OnAdOpening += [this] { events.push_back("opening"); };
  ad->OnAdClosed += [this] { events.push_back("closed"); };
  ad->OnAdLoaded += [this] { events.push_back("loaded"); };
  // This refusal leaves no entry in the list, because the test doesn't listen for
  // OnAdFailedToShow.
  ad->Show();
  EXPECT_FALSE(ads.fullScreen().visible()) << "not loaded yet";
  ad->LoadAd({true});
  Frames(2);
  ad->Show();
  EXPECT_FALSE(ad->IsLoaded());
  // Far longer than the 6.2 s after which a rewarded ad would have closed itself; an interstitial
  // has no such end.
  Frames(60);
  EXPECT_EQ(ads.fullScreenKind(), HouseAds::FullScreenKind::Interstitial);
  // Its "back to the game" button closes it as the close control does.
  const OverlayRect back = HouseAdScreen::BackToGameRect(ads.fullScreen().pictureSize());
  ads.fullScreen().PointerDown({back.x + back.width / 2, back.y + back.height / 2});
  ads.fullScreen().PointerUp({back.x + back.width / 2, back.y + back.height / 2});
  Frames(0.1f);
  EXPECT_FALSE(ads.fullScreen().visible());
  EXPECT_EQ(events, (Events{"loaded", "opening", "closed"}));
}

// With the setting off the hook must not be called at all, not even with false, so the expected
// list is empty. With it on, the calls are one true at Show and one false at the close.
TEST_F(HouseAdsTest, TheAppIsPausedBehindAFullScreenAdOnlyWhenConfigured) {
  for (bool pause : {false, true}) {
    SCOPED_TRACE(pause);
    pauses.clear();
    ads.SetiOSAppPauseOnBackground(pause);
    auto ad = ads.CreateInterstitialAd("unit-i");
    ad->LoadAd({true});
    Frames(2);
    ad->Show();
    // Read with no poll in between: the app is paused by the time Show returns, and running again
    // once TapClose does.
    EXPECT_EQ(ads.appPausedByAd(), pause);
    TapClose();
    EXPECT_FALSE(ads.appPausedByAd());
    EXPECT_EQ(pauses, (pause ? std::vector<bool>{true, false} : std::vector<bool>{}));
  }
}

TEST_F(HouseAdsTest, ADroppedAdLoadsIntoNothing) {
  {
    // The only pointer the test holds goes away at the brace, before the 1.5 s load is over. The
    // listeners write to the fixture, which lives on, so an event raised after that would still
    // show up in the list.
    auto ad = Rewarded();
    ad->LoadAd({true});
  }
  Frames(3);
  EXPECT_TRUE(events.empty());
}

TEST_F(HouseAdsTest, BannerShowsWhileLoadedAndNotHiddenOrDestroyed) {
  auto banner = ads.CreateBannerView("unit-b", AdSize::Banner, AdPosition::Bottom);
  HouseBannerStrip& strip = ads.bannerStrip();
  EXPECT_FALSE(strip.fullWindow());
  // A banner needs no Show call the first time: it appears by itself when the load is done. Hide,
  // Show and Destroy then act at once, without a poll.
  banner->LoadAd({true});
  EXPECT_FALSE(strip.visible());
  Frames(2);
  EXPECT_TRUE(strip.visible());
  banner->Hide();
  EXPECT_FALSE(strip.visible());
  banner->Show();
  EXPECT_TRUE(strip.visible());
  banner->Destroy();
  EXPECT_FALSE(strip.visible());
  banner->Show();
  // Neither Show nor a new load, given more than its 1.5 s, brings a destroyed banner back.
  banner->LoadAd({true});
  Frames(2);
  EXPECT_FALSE(strip.visible()) << "destroyed for good";
}

TEST_F(HouseAdsTest, BannerSitsAtItsPosition) {
  const Vector2 size{540, 960};
  struct Case {
    AdPosition position;
    // Which edges of the picture the strip must touch. Top sets neither left nor right, so the
    // strip has to be narrower than the picture.
    bool top, bottom, left, right;
  };
  const Case cases[] = {
      {AdPosition::Top, true, false, false, false},
      {AdPosition::Bottom, false, true, false, false},
      {AdPosition::TopLeft, true, false, true, false},
      {AdPosition::TopRight, true, false, false, true},
      {AdPosition::BottomLeft, false, true, true, false},
      {AdPosition::BottomRight, false, true, false, true},
      {AdPosition::Center, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.position));
    // A new network for each position, so that no banner of an earlier case is on the strip.
    HouseAds fresh{log, timing};
    auto banner = fresh.CreateBannerView("unit-b", AdSize::Banner, c.position);
    banner->LoadAd({true});
    // One poll of two seconds passes the whole 1.5 s load delay in a single step.
    fresh.Poll(2);
    const OverlayRect r = fresh.bannerStrip().StripRect(size);
    ASSERT_GT(r.width, 0);
    EXPECT_NEAR(r.width / r.height, 320.0f / 50.0f, 0.01f);
    // Compared exactly: a strip at an edge must leave no gap, not even a fraction of a pixel.
    EXPECT_EQ(r.y == 0, c.top);
    EXPECT_EQ(r.y + r.height == size.y, c.bottom);
    EXPECT_EQ(r.x == 0, c.left);
    EXPECT_EQ(r.x + r.width == size.x, c.right);
    // Only Center touches neither the top nor the bottom; its middle may be half a pixel off.
    if (!c.top && !c.bottom) {
      EXPECT_NEAR(r.y + r.height / 2, size.y / 2, 0.5f);
    }
  }
}

// A strip over the game takes only the presses on itself and no keys; a
// full-window screen takes everything.
TEST(OverlayStackInput, StripsLetTheRestThroughToWhatLiesBelow) {
  Log log;
  log.SetEcho(false);
  HouseAds ads{log};
  OverlayStack stack;
  // The order matters: the overlay added later lies on top, which is why the ad covers the banner
  // further down.
  stack.Add(ads.bannerStrip());
  stack.Add(ads.fullScreen());
  auto banner = ads.CreateBannerView("b", AdSize::Banner, AdPosition::Top);
  banner->LoadAd({true});
  ads.Poll(5);
  ASSERT_TRUE(stack.AnyVisible());
  const Vector2 size = ads.fullScreen().pictureSize();
  // Five pixels down falls on the strip at the top edge, while the middle of the picture lies
  // outside it and finds no overlay.
  EXPECT_EQ(stack.TopAt({size.x / 2, 5}), &ads.bannerStrip());
  EXPECT_EQ(stack.TopAt({size.x / 2, size.y / 2}), nullptr);
  EXPECT_EQ(stack.TopFullWindow(), nullptr);

  auto ad = ads.CreateInterstitialAd("i");
  ad->LoadAd({true});
  ads.Poll(5);
  ad->Show();
  EXPECT_EQ(stack.TopAt({size.x / 2, 5}), &ads.fullScreen()) << "the ad covers the banner";
  EXPECT_EQ(stack.TopAt({size.x / 2, size.y / 2}), &ads.fullScreen());
  EXPECT_EQ(stack.TopFullWindow(), &ads.fullScreen());
}

}  // namespace
}  // namespace eggfall
