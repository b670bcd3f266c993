// The ads on the real scene, with the scripted ads SDK: the request
// configuration, the rewarded continue and head start from the WATCH
// buttons, the interstitial after a stopped run, the request and
// re-creation routines, and SDK events in the orders a phone raises them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "platform/ads/ScriptedAds.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "services/AdManager.h"
#include "services/RewardedAdButtons.h"
#include "support/ScreensScene.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using Type = RewardedAdButtons::AdButtonType;

// Members are destroyed in reverse order, so `scene` goes before the world, the sdk and the record
// its components use. `ui`, `game` and `ads` belong to the scene and dangle once it is reset,
// until Make sets them again.
struct AdManagerTest : ::testing::Test {
  test::TestWorld world;
  ScriptedAds sdk;
  GameData record = GameData::ProjectDefaults();
  SceneRefs refs;
  std::unique_ptr<Scene> scene;
  UI_Manager* ui = nullptr;
  GameManager* game = nullptr;
  AdManager* ads = nullptr;
  UiInput input;

  void SetUp() override { Make(); }

  // Sets the ads service before the scene is built, so the components find it, or its absence,
  // from their first frame. A test that calls this again resets the old scene first.
  void Make(bool withSdk = true) {
    world.services.ads = withSdk ? &sdk : nullptr;
    scene = test::MakeScreensScene(world, record, refs);
    ui = refs.uiManager;
    game = refs.gameManager;
    ads = AdManager::Instance;
    ASSERT_NE(ads, nullptr);
    Run(1);
  }

  // RunSeconds counts 60 frames to the second: 3.2 s is 192 frames and 0.6 s is 36. At time scale
  // 0 frames still run but game time stands still.
  void Run(int frames = 1) { world.Run(*scene, frames); }
  // Game seconds at the normal time scale.
  void RunSeconds(float seconds) { Run(static_cast<int>(seconds * 60 + 0.5f)); }

  // A null screen counts as not found. The check is an EXPECT because ASSERT can only return from
  // a void function.
  GameObject& Control(GameObject* screen, const char* name) {
    GameObject* found = screen ? screen->FindDescendant(name) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  UiButton& Watch(GameObject* screen) {
    return *Control(screen, "WatchButton").GetComponent<UiButton>();
  }

  // Presses and releases the pointer on a control, as a player would.
  void Tap(GameObject& control) {
    // Computed afresh for each tap, since screens open and close between taps. The control must be
    // on a shown screen to have a rectangle.
    UiLayout layout;
    layout.Compute(*scene, world.device.screenSize());
    const ScreenRect* rect = layout.RectOf(&control);
    ASSERT_NE(rect, nullptr) << control.name() << " is not on screen";
    // The order matters: pointer state, start of the input frame, UI update, scene frame. The
    // release then gets a frame of its own, so the button sees the press and the release in
    // separate updates.
    world.pointer.Press(rect->center());
    world.pointer.BeginFrame();
    input.Update(world.pointer, layout);
    scene->RunFrame(test::TestWorld::kFrame);
    world.pointer.Release();
    world.pointer.BeginFrame();
    input.Update(world.pointer, layout);
    scene->RunFrame(test::TestWorld::kFrame);
  }

  // A run played until it is live, then lost.
  void LoseRun() {
    // 3.2 s outlasts the start delay, which the check of `started` confirms. Stopping with no
    // health left leads to the continue screen while tickets remain and to the lose screen at 0
    // tickets.
    game->StartGame();
    RunSeconds(3.2f);
    ASSERT_TRUE(game->started);
    game->currentHealth = 0;
    game->StopGame();
    Run(1);
  }

  // Works on the newest ad and raises its load event only if it has not loaded yet. The frame
  // afterwards lets the WATCH button notice the change before a test reads it.
  ScriptedAds::Rewarded& LoadedRewarded() {
    ScriptedAds::Rewarded* ad = sdk.latestRewarded();
    EXPECT_NE(ad, nullptr);
    if (!ad->loaded)
      ad->FinishLoading();
    Run(1);
    return *ad;
  }

  // The rewarded ad from the WATCH button of `screen`, up to the reward.
  ScriptedAds::Rewarded& WatchFrom(GameObject* screen) {
    // Returns with the ad open but neither earned nor closed, so the test chooses the order of
    // those two events. The screen's button must be the usable one, which needs a ticket as well
    // as the ad.
    ScriptedAds::Rewarded& ad = LoadedRewarded();
    EXPECT_TRUE(Watch(screen).interactable);
    Tap(Control(screen, "WatchButton"));
    EXPECT_EQ(ad.showCalls, 1);
    EXPECT_TRUE(ad.showing);
    ad.Open();
    return ad;
  }
};

TEST_F(AdManagerTest, ConfiguresTheSdkOnceForChildrenBeforeAnyAd) {
  ASSERT_TRUE(sdk.configuration.has_value());
  EXPECT_EQ(sdk.configurationsSet, 1);
  EXPECT_TRUE(sdk.configuredBeforeFirstAd);
  EXPECT_TRUE(sdk.configuration->tagForChildDirectedTreatment);
  EXPECT_EQ(sdk.configuration->maxAdContentRating, MaxAdContentRating::G);
  EXPECT_EQ(sdk.configuration->testDeviceIds,
            std::vector<std::string>{world.settings.adTestDeviceId});
  EXPECT_EQ(sdk.pauseOnBackground, true);
  EXPECT_EQ(sdk.initializeCalls, 1);

  // One of each kind, from the settings' units, each loaded once with a
  // child-directed request; the banner starts hidden.
  ASSERT_EQ(sdk.rewardedAds.size(), 1u);
  ASSERT_EQ(sdk.interstitialAds.size(), 1u);
  ASSERT_EQ(sdk.banners.size(), 1u);
  EXPECT_EQ(sdk.rewardedAds[0]->unitId, world.settings.adRewardedUnit);
  EXPECT_EQ(sdk.interstitialAds[0]->unitId, world.settings.adInterstitialUnit);
  EXPECT_EQ(sdk.banners[0]->unitId, world.settings.adBannerUnit);
  EXPECT_EQ(sdk.banners[0]->size, AdSize::Banner);
  EXPECT_EQ(sdk.banners[0]->position, ads->adPosition);
  // Pointers to the three request lists, so one loop covers ads of different classes.
  for (const auto* requests : {&sdk.rewardedAds[0]->requests, &sdk.interstitialAds[0]->requests,
                               &sdk.banners[0]->requests}) {
    ASSERT_EQ(requests->size(), 1u);
    EXPECT_TRUE(requests->front().tagForChildDirectedTreatment);
  }
  // Handlers attached for every event the game listens to.
  EXPECT_EQ(sdk.rewardedAds[0]->OnUserEarnedReward.handlerCount(), 1u);
  EXPECT_EQ(sdk.rewardedAds[0]->OnAdClosed.handlerCount(), 1u);
  EXPECT_EQ(sdk.interstitialAds[0]->OnAdClosed.handlerCount(), 1u);
}

TEST_F(AdManagerTest, TheMainScreenCarriesTheBannerAndARunDoesNot) {
  ScriptedAds::Banner& banner = *sdk.latestBanner();
  banner.FinishLoading();
  Run(1);
  EXPECT_TRUE(banner.visible()) << "the main screen is up";
  game->StartGame();
  Run(1);
  EXPECT_FALSE(banner.visible());
  ui->ShowMainUI();
  Run(1);
  EXPECT_TRUE(banner.visible());
  // `banner` still refers to the destroyed banner, so the last check shows that ShowBannerAd does
  // not revive it.
  ads->DestroyBannerAd();
  ads->ShowBannerAd();
  EXPECT_FALSE(banner.visible()) << "a destroyed banner stays gone";
}

TEST_F(AdManagerTest, RewardedContinueUsesOneTicketAndTheLastTicketEndsContinues) {
  record.continueTicket = 2;
  LoseRun();
  ASSERT_TRUE(ui->continueUI->activeInHierarchy());
  EXPECT_EQ(ads->rewardedButton, &Watch(ui->continueUI));
  EXPECT_FALSE(Watch(ui->continueUI).interactable) << "no ad loaded yet";

  ScriptedAds::Rewarded& first = WatchFrom(ui->continueUI);
  first.Earn();
  // 20 frames are 0.33 s, short of the 0.5 s wait; the 15 that follow make 0.58 s, past it.
  Run(20);
  EXPECT_TRUE(ui->continueUI->activeInHierarchy()) << "the reward waits 0.5 s of game time";
  Run(15);
  EXPECT_FALSE(ui->continueUI->activeInHierarchy());
  EXPECT_TRUE(ui->gameUI->activeInHierarchy());
  EXPECT_EQ(game->currentHealth, 1);
  EXPECT_EQ(record.continueTicket, 1);
  first.Close();
  RunSeconds(0.6f);
  ASSERT_EQ(sdk.rewardedAds.size(), 2u) << "a closed ad is replaced 0.5 s later";
  // The new run has its own start delay, counted from the reward. By the check about 3.7 s have
  // passed since the reward was earned.
  RunSeconds(3);
  EXPECT_TRUE(game->started) << "the continued run goes live after its start delay";

  // The last ticket.
  LoseRun();
  ASSERT_TRUE(ui->continueUI->activeInHierarchy());
  ScriptedAds::Rewarded& second = WatchFrom(ui->continueUI);
  // Both events start waits of 0.5 s side by side, so 0.6 s is enough for the reward and for the
  // replacement ad.
  second.Earn();
  second.Close();
  RunSeconds(0.6f);
  EXPECT_EQ(record.continueTicket, 0);
  // The button needs a ticket and a loaded ad. Loading the replacement removes the other reason
  // for it to be off.
  LoadedRewarded();
  EXPECT_TRUE(ads->rewardedLoaded());
  EXPECT_FALSE(Watch(ui->continueUI).interactable) << "no ticket left, whatever the ad";
  RunSeconds(3);
  LoseRun();
  EXPECT_TRUE(ui->loseUI->activeInHierarchy());
  EXPECT_FALSE(ui->continueUI->activeInHierarchy());
}

TEST_F(AdManagerTest, HeadStartBeginsAtAThousandWithoutSpendingATicket) {
  Tap(Control(ui->mainUI, "HeadStartButton"));
  ASSERT_TRUE(ui->headStartUI->activeInHierarchy());
  EXPECT_EQ(ads->rewardedButton, &Watch(ui->headStartUI));
  ScriptedAds::Rewarded& ad = WatchFrom(ui->headStartUI);
  ad.Earn();
  ad.Close();
  RunSeconds(0.6f);
  EXPECT_FALSE(ui->headStartUI->activeInHierarchy());
  EXPECT_FALSE(ui->mainUI->activeInHierarchy());
  EXPECT_TRUE(ui->gameUI->activeInHierarchy());
  EXPECT_EQ(game->score, 1000);
  EXPECT_GE(record.highscore, 1000);
  // Still the 3 tickets of the project defaults.
  EXPECT_EQ(record.continueTicket, 3);
}

TEST_F(AdManagerTest, HeadStartIsOffWithoutTicketsEvenWithAnAdLoaded) {
  record.continueTicket = 0;
  ui->headStartUI->SetActive(true);
  LoadedRewarded();
  EXPECT_FALSE(Watch(ui->headStartUI).interactable);
  record.continueTicket = 1;
  // No event tells the button of the new ticket count; it catches up when the next frame runs.
  Run(1);
  EXPECT_TRUE(Watch(ui->headStartUI).interactable);
}

TEST_F(AdManagerTest, TheButtonRegisteredLastDecidesTheReward) {
  struct Case {
    const char* what;
    bool headStartLast;
  };
  for (const Case& c :
       {Case{"continue, then head start", true}, Case{"head start, then continue", false}}) {
    SCOPED_TRACE(c.what);
    record.continueTicket = 3;
    // Both screens go off for a frame first, so that the activations below register the buttons
    // again in the order of this case.
    ui->continueUI->SetActive(false);
    ui->headStartUI->SetActive(false);
    Run(1);
    GameObject* first = c.headStartLast ? ui->continueUI : ui->headStartUI;
    GameObject* last = c.headStartLast ? ui->headStartUI : ui->continueUI;
    first->SetActive(true);
    last->SetActive(true);
    Run(1);
    EXPECT_EQ(ads->rewardedButton, &Watch(last));
    ScriptedAds::Rewarded& ad = LoadedRewarded();
    // Calls the manager directly because both screens are up at once, and a tap would bring in the
    // question of which button it hits.
    ads->UserChoseToWatchRewardedAd();
    ASSERT_TRUE(ad.showing);
    ad.Earn();
    ad.Close();
    RunSeconds(0.6f);
    if (c.headStartLast) {
      EXPECT_EQ(game->score, 1000);
      EXPECT_EQ(record.continueTicket, 3);
    } else {
      EXPECT_EQ(record.continueTicket, 2);
      EXPECT_EQ(game->currentHealth, 1);
    }
    // The scene is shared by both cases, so the run is ended and the game screen closed before the
    // next one.
    game->StopGameWithoutLose();
    ui->CloseGameUI();
    Run(1);
  }
}

TEST_F(AdManagerTest, TheButtonCurrentWhenTheRewardIsGivenDecides) {
  // Pressed on the continue screen; the head-start button registers before
  // the reward routine's wait is over.
  LoseRun();
  ScriptedAds::Rewarded& ad = WatchFrom(ui->continueUI);
  ad.Earn();
  ui->headStartUI->SetActive(true);
  // The reward was earned with the continue button registered, but the choice is made 0.5 s later.
  // By then the head-start button is current, so the score becomes 1000 and the 3 tickets stay.
  RunSeconds(0.6f);
  EXPECT_EQ(game->score, 1000);
  EXPECT_EQ(record.continueTicket, 3);
}

TEST_F(AdManagerTest, EarnedRewardAndClosedMayComeInEitherOrder) {
  struct Case {
    const char* what;
    bool earnFirst;
  };
  for (const Case& c : {Case{"earned, then closed", true}, Case{"closed, then earned", false}}) {
    SCOPED_TRACE(c.what);
    record.continueTicket = 3;
    // The list keeps growing across the cases, so each one compares with its own starting count.
    const std::size_t adsBefore = sdk.rewardedAds.size();
    LoseRun();
    ScriptedAds::Rewarded& ad = WatchFrom(ui->continueUI);
    if (c.earnFirst) {
      ad.Earn();
      ad.Close();
    } else {
      ad.Close();
      // 5 frames are 0.08 s, so the reward arrives while the closed ad's 0.5 s replacement wait is
      // still running.
      Run(5);
      ad.Earn();
    }
    // Counted from the later event: 42 frames, past the 30 that either wait needs.
    RunSeconds(0.7f);
    EXPECT_EQ(record.continueTicket, 2);
    EXPECT_TRUE(ui->gameUI->activeInHierarchy());
    EXPECT_FALSE(ui->continueUI->activeInHierarchy());
    EXPECT_EQ(sdk.rewardedAds.size(), adsBefore + 1) << "one re-creation per close";
    game->StopGameWithoutLose();
    ui->CloseGameUI();
    Run(1);
  }
}

TEST_F(AdManagerTest, ClosedWithoutTheRewardLeavesTheContinueScreen) {
  LoseRun();
  ScriptedAds::Rewarded& ad = WatchFrom(ui->continueUI);
  ad.Close();
  RunSeconds(2);
  EXPECT_TRUE(ui->continueUI->activeInHierarchy());
  EXPECT_EQ(record.continueTicket, 3);
  // Only about 5 s of game time have passed, so the second ad comes from the close and not from
  // the request routine, whose first pass is at 10 s.
  EXPECT_EQ(sdk.rewardedAds.size(), 2u);
  EXPECT_FALSE(Watch(ui->continueUI).interactable) << "the new ad is still loading";
  LoadedRewarded();
  EXPECT_TRUE(Watch(ui->continueUI).interactable);
}

TEST_F(AdManagerTest, APressWithoutALoadedAdOrAShowFailureGivesNothing) {
  LoseRun();
  // Nothing is loaded yet, so the press must not even reach the SDK's show call.
  ads->UserChoseToWatchRewardedAd();
  EXPECT_EQ(sdk.latestRewarded()->showCalls, 0);
  ScriptedAds::Rewarded& ad = LoadedRewarded();
  ads->UserChoseToWatchRewardedAd();
  ad.FailShowing();
  RunSeconds(2);
  EXPECT_TRUE(ui->continueUI->activeInHierarchy());
  EXPECT_EQ(record.continueTicket, 3);
}

TEST_F(AdManagerTest, AnInterstitialFollowsEveryStoppedRunWhenOneIsLoaded) {
  // A loaded rewarded ad keeps the request routine's later passes from retrying the interstitial,
  // so the replacements seen here come from closing.
  sdk.latestRewarded()->FinishLoading();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    ScriptedAds::Interstitial& ad = *sdk.latestInterstitial();
    ad.FinishLoading();
    LoseRun();
    EXPECT_EQ(ad.showCalls, 1);
    EXPECT_TRUE(ad.showing);
    ad.Close();
    // An interstitial is replaced sooner than a rewarded ad: 0.2 s is 12 frames, where the
    // rewarded one waits 0.5 s.
    RunSeconds(0.2f);
    EXPECT_NE(sdk.latestInterstitial(), &ad) << "a closed interstitial is replaced";
    ui->CloseContinueUI();
  }
  // Abandoning a run shows one too; none is shown while none is loaded.
  ScriptedAds::Interstitial& next = *sdk.latestInterstitial();
  // The same unloaded ad serves both stops: it is not shown at the first, and once loaded it is
  // shown at the second.
  game->StartGame();
  Run(1);
  game->StopGameWithoutLose();
  EXPECT_EQ(next.showCalls, 0);
  next.FinishLoading();
  game->StartGame();
  Run(1);
  game->StopGameWithoutLose();
  EXPECT_EQ(next.showCalls, 1);
}

TEST_F(AdManagerTest, OneInThreeDrawsShowsAboutAThirdOfTheTime) {
  // A fixed seed makes the draws, and so the count, the same on every run.
  ads->Seed(7);
  int shown = 0;
  const int draws = 3000;
  for (int i = 0; i < draws; ++i) {
    ScriptedAds::Interstitial& ad = *sdk.latestInterstitial();
    if (!ad.loaded)
      ad.FinishLoading();
    ads->ShowInterstitialAd(3);
    // A shown ad is swapped for a new one, so `showCalls` is 0 before each draw and a later draw
    // cannot count an old showing. An ad that was not shown stays for the next draw.
    if (ad.showCalls > 0) {
      ++shown;
      ads->CreateAndLoadInterstitialAd();
    }
  }
  // 3000 draws at one in three give 1000 on average with a standard deviation of about 26, so 90
  // is roughly 3.5 deviations either way.
  EXPECT_NEAR(shown, draws / 3, 90);
}

TEST_F(AdManagerTest, AnInterstitialClosingOverThePauseScreenPausesAgain) {
  game->StartGame();
  RunSeconds(3.2f);
  game->PauseGame();
  Run(1);
  ASSERT_TRUE(ui->pauseUI->activeInHierarchy());
  // Abandoning from the pause screen: the stop shows the interstitial and
  // sets the time scale to 1 while the pause screen is still up.
  ScriptedAds::Interstitial& ad = *sdk.latestInterstitial();
  ad.FinishLoading();
  game->StopGameWithoutLose();
  EXPECT_TRUE(ad.showing);
  EXPECT_EQ(scene->timeScale(), 1);
  // Time has to be running here: the close is handled after a short game-time wait, and only then
  // is the scale put back to 0 for the pause screen.
  ad.Close();
  RunSeconds(0.2f);
  EXPECT_EQ(scene->timeScale(), 0);
  EXPECT_TRUE(ui->pauseUI->activeInHierarchy());
  EXPECT_FALSE(game->started);
  EXPECT_EQ(sdk.interstitialAds.size(), 2u);
}

TEST_F(AdManagerTest, AnInterstitialClosingElsewhereLeavesTimeRunning) {
  ScriptedAds::Interstitial& ad = *sdk.latestInterstitial();
  ad.FinishLoading();
  LoseRun();
  // The counterpart of the pause case: the continue screen is up instead, so the same close must
  // leave the scale at 1.
  ad.Close();
  RunSeconds(0.2f);
  EXPECT_EQ(scene->timeScale(), 1);
  EXPECT_FALSE(ui->pauseUI->activeInHierarchy());
}

TEST_F(AdManagerTest, RequestRoutineReplacesAFailedRewardedAdWithinTwentySeconds) {
  // The start-up ad fails; the routine's first pass, 10 s in, makes another.
  sdk.latestRewarded()->FailLoading();
  // 594 frames on top of the one from Make give 595, just before the pass at 600; the next 12
  // reach 607, just after it.
  RunSeconds(9.9f);
  EXPECT_EQ(sdk.rewardedAds.size(), 1u);
  RunSeconds(0.2f);
  ASSERT_EQ(sdk.rewardedAds.size(), 2u);
  EXPECT_FALSE(Watch(ui->continueUI).interactable);
  sdk.latestRewarded()->FinishLoading();
  // From 20 s on the routine waits with a loaded ad; that ad is shown, and
  // its replacement fails: the worst case is the rest of that wait plus one.
  RunSeconds(10.5f);
  ads->UserChoseToWatchRewardedAd();
  sdk.latestRewarded()->Close();
  RunSeconds(0.6f);
  ASSERT_EQ(sdk.rewardedAds.size(), 3u);
  sdk.latestRewarded()->FailLoading();
  const double failedAt = scene->time().time;
  // The limit of 25 game seconds ends the loop when no replacement comes, and the ASSERT below
  // then reports it.
  while (sdk.rewardedAds.size() == 3u && scene->time().time - failedAt < 25)
    Run(1);
  ASSERT_EQ(sdk.rewardedAds.size(), 4u) << "no new rewarded ad after a failed load";
  EXPECT_GT(scene->time().time - failedAt, 10.0) << "not the worst case any more";
  // Game time moves in whole frames, so the 20 s bound gets one frame of slack.
  EXPECT_LE(scene->time().time - failedAt, 20.0 + 1.0 / 60);

  // A slow load is still replaced every 10 s until one loads.
  RunSeconds(9.9f);
  EXPECT_EQ(sdk.rewardedAds.size(), 4u);
  RunSeconds(0.2f);
  EXPECT_EQ(sdk.rewardedAds.size(), 5u);
  // 20.1 s after the fourth ad in all, which is two passes of 10 s and so two more ads.
  RunSeconds(10);
  EXPECT_EQ(sdk.rewardedAds.size(), 6u);
  sdk.latestRewarded()->FinishLoading();
  RunSeconds(40);
  EXPECT_EQ(sdk.rewardedAds.size(), 6u) << "a loaded ad is kept";
}

TEST_F(AdManagerTest, TheRequestRoutineRetriesTheInterstitialOnlyWithTheRewarded) {
  sdk.latestInterstitial()->FailLoading();
  sdk.latestRewarded()->FinishLoading();
  // The first pass began before the rewarded ad loaded, so it retries the
  // interstitial; the passes after it wait with a loaded rewarded ad.
  RunSeconds(10.1f);
  ASSERT_EQ(sdk.interstitialAds.size(), 2u);
  sdk.latestInterstitial()->FailLoading();
  RunSeconds(40);
  EXPECT_EQ(sdk.interstitialAds.size(), 2u) << "no retry while the rewarded ad is loaded";
  ads->UserChoseToWatchRewardedAd();
  sdk.latestRewarded()->Close();
  // Longer than the 20 s worst case for a retry, yet short enough that only one fits, hence
  // exactly 3.
  RunSeconds(21);
  EXPECT_EQ(sdk.interstitialAds.size(), 3u);
}

TEST_F(AdManagerTest, EveryAdWaitStandsStillWhileTimeIsStopped) {
  sdk.latestRewarded()->FailLoading();
  LoseRun();
  ScriptedAds::Rewarded& ad = LoadedRewarded();
  ads->UserChoseToWatchRewardedAd();
  ScriptedAds::Interstitial& inter = *sdk.latestInterstitial();
  inter.FinishLoading();
  ads->ShowInterstitialAd(0);
  const std::size_t rewardedBefore = sdk.rewardedAds.size();
  const std::size_t interBefore = sdk.interstitialAds.size();

  // Stopped before the events are raised, so the reward and both replacement waits begin in
  // stopped time.
  scene->SetTimeScale(0);
  ad.Earn();
  ad.Close();
  inter.Close();
  ads->CreateAndLoadRewardedAd();
  sdk.latestRewarded()->FailLoading();  // the request routine would now replace it
  // 1800 frames would be 30 s at the normal scale, more than any wait here needs, but no game time
  // passes.
  Run(60 * 30);
  EXPECT_TRUE(ui->continueUI->activeInHierarchy()) << "the reward waits";
  EXPECT_EQ(record.continueTicket, 3);
  EXPECT_EQ(sdk.rewardedAds.size(), rewardedBefore + 1) << "only the one made by hand";
  EXPECT_EQ(sdk.interstitialAds.size(), interBefore);

  scene->SetTimeScale(1);
  RunSeconds(0.6f);
  EXPECT_EQ(record.continueTicket, 2);
  EXPECT_TRUE(ui->gameUI->activeInHierarchy());
  // One ad made by hand and one from the close. Game time is still about 4 s, short of the request
  // routine's first pass.
  EXPECT_EQ(sdk.rewardedAds.size(), rewardedBefore + 2);
  EXPECT_EQ(sdk.interstitialAds.size(), interBefore + 1);
}

TEST_F(AdManagerTest, LateEventsAfterTheSceneIsGoneReachNothing) {
  LoseRun();
  ScriptedAds::Rewarded& ad = WatchFrom(ui->continueUI);
  // The sdk outlives the scene, so its ads can still raise events. A handler left attached would
  // run on a destroyed component; the test passes if the three calls below do no harm.
  scene.reset();
  EXPECT_EQ(AdManager::Instance, nullptr);
  ad.Earn();
  ad.Close();
  sdk.latestInterstitial()->Close();
}

TEST_F(AdManagerTest, WithoutAnAdsSdkTheButtonsStayOffAndNothingBreaks) {
  // The scene from SetUp goes first, so its manager is gone before the one without an SDK is
  // created.
  scene.reset();
  Make(/*withSdk=*/false);
  LoseRun();
  ASSERT_TRUE(ui->continueUI->activeInHierarchy());
  ads->UserChoseToWatchRewardedAd();
  // Long enough for the request routine's 10 s passes to come round with no SDK to ask.
  RunSeconds(30);
  EXPECT_FALSE(Watch(ui->continueUI).interactable);
  EXPECT_FALSE(ads->rewardedLoaded());
  EXPECT_FALSE(ads->interstitialLoaded());
}

}  // namespace
}  // namespace eggfall
