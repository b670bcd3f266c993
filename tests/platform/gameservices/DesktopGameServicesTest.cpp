// The desktop game services as a player meets them: the sign-in screen, the
// services' own screens and their close control, answers that come later,
// and the record that outlives the app.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "platform/storage/FileSystem.h"
#include "platform/ui/Overlay.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// The trailing 10 on ach_steps is the step count that unlocks it. The other two leave it out,
// which makes them plain achievements that refuse IncrementAchievement.
GameServicesCatalog Catalog() {
  GameServicesCatalog c;
  c.leaderboards = {{"board_high", "High Score"}};
  c.achievements = {{"ach_first", "First", "Do a thing", ""},
                    {"ach_second", "Second", "Do more", ""},
                    {"ach_steps", "Stepper", "Ten steps", "", 10}};
  return c;
}

Vector2 Middle(const OverlayRect& r) {
  return {r.x + r.width / 2, r.y + r.height / 2};
}

// Press and release land on the same point, because a screen's control acts only when both fall on
// it.
void Click(Overlay& overlay, const OverlayRect& r) {
  overlay.PointerDown(Middle(r));
  overlay.PointerUp(Middle(r));
}

// The stack points at screens that live inside the client, so it is declared after games and
// destroyed before it. Every completion made by Record() lands in answers in the order it runs,
// which lets a test compare the whole history at once.
struct DesktopGamesTest : ::testing::Test {
  Log log;
  test::TempDir dir;
  std::string path = FileSystem::Join(dir.str(), "gameservices.json");
  std::optional<DesktopGameServices> games;
  OverlayStack stack;
  std::vector<bool> answers;

  DesktopGamesTest() {
    log.SetEcho(false);
    log.SetCapture(true);
    Start();
  }
  // The app starting: a fresh client on the same record file.
  void Start() {
    // emplace below destroys the old client together with its four overlays, so they must leave
    // the stack first or it would keep pointers to dead screens.
    if (games)
      stack.Remove(games->signInScreen()), stack.Remove(games->leaderboardScreen()),
          stack.Remove(games->achievementsScreen()), stack.Remove(games->notices());
    games.emplace(log, Catalog(), path);
    games->AddScreensTo(stack);
    // Initialising has to come before Activate, which otherwise only logs a warning and leaves the
    // client refusing calls.
    games->InitializeInstance({});
    games->SetDebugLogging(true);
    games->Activate();
  }
  GameServicesClient::Completion Record() {
    return [this](bool ok) { answers.push_back(ok); };
  }
  GameServicesSignInScreen::Layout SignInLayout() {
    return GameServicesSignInScreen::LayoutFor(games->signInScreen().pictureSize());
  }
  // Leaves one true at the front of answers, which later expectations must count unless they clear
  // it. Each byte is sent as one character, so the name has to be plain ASCII; Poll then delivers
  // the answer.
  void SignIn(const std::string& name) {
    games->Authenticate(Record());
    for (char c : name)
      games->signInScreen().TextEntered(static_cast<char32_t>(c));
    Click(games->signInScreen(), SignInLayout().primary);
    games->Poll();
  }
};

TEST_F(DesktopGamesTest, SignInShowsAScreenAndAnswersWhenThePlayerConfirms) {
  games->Authenticate(Record());
  EXPECT_EQ(stack.Top(), &games->signInScreen());
  games->Poll();
  EXPECT_TRUE(answers.empty()) << "no answer while the player has not chosen";
  EXPECT_FALSE(games->IsAuthenticated());
  for (char32_t c : std::u32string(U"Hén"))
    stack.Top()->TextEntered(c);
  // Backspace takes off the n and the next line types it again, so the name ends as "Hén" with its
  // two-byte é untouched.
  stack.Top()->KeyPressed(OverlayKey::Backspace);
  stack.Top()->TextEntered(U'n');
  Click(*stack.Top(), SignInLayout().primary);
  EXPECT_EQ(stack.TopFullWindow(), nullptr) << "a screen is still up";
  EXPECT_TRUE(games->IsAuthenticated());
  EXPECT_TRUE(answers.empty()) << "the completion never runs inside the click";
  // Completions wait in the client until Poll runs them, so a caller sees no answer, not even a
  // refusal, before its next Poll.
  games->Poll();
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(games->store().playerName(), "Hén");
  EXPECT_TRUE(log.Contains("<Game Services> Signed in as Hén"));
}

TEST_F(DesktopGamesTest, CancelEscapeAndAPressThatWandersOffLeaveThePlayerSignedOut) {
  games->Authenticate(Record());
  const auto l = SignInLayout();
  // Pressed on SIGN IN, released on CANCEL: neither.
  stack.Top()->PointerDown(Middle(l.primary));
  stack.Top()->PointerUp(Middle(l.secondary));
  EXPECT_TRUE(games->signInScreen().visible());
  Click(*stack.Top(), l.secondary);
  games->Poll();
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(games->IsAuthenticated());

  games->Authenticate(Record());
  // The second ask is not dropped: the one Escape answers both, which with the earlier CANCEL
  // makes three times false.
  games->Authenticate(Record());  // a second ask while the screen is up
  stack.Top()->KeyPressed(OverlayKey::Escape);
  games->Poll();
  EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(games->IsAuthenticated());
  EXPECT_EQ(stack.TopFullWindow(), nullptr) << "a screen is still up";
}

TEST_F(DesktopGamesTest, SignedInTheSignInButtonShowsTheAccountAndCanSignOut) {
  SignIn("Hen");
  games->Authenticate(Record());
  ASSERT_TRUE(games->signInScreen().showsAccount());
  EXPECT_EQ(games->signInScreen().name(), "Hen");
  stack.Top()->KeyPressed(OverlayKey::Escape);  // leaves things as they were
  games->Poll();
  EXPECT_TRUE(games->IsAuthenticated());
  games->Authenticate(Record());
  Click(*stack.Top(), SignInLayout().secondary);  // SIGN OUT
  games->Poll();
  // The answer tells whether the player is signed in afterwards: true from SignIn, true from
  // leaving the account screen with Escape, false from SIGN OUT.
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(games->IsAuthenticated());
  // Signing in again offers the name kept from last time.
  games->Authenticate(Record());
  EXPECT_EQ(games->signInScreen().name(), "Hen");
}

TEST_F(DesktopGamesTest, ReportsKeepTheBestAndUnlocksAndSurviveARestart) {
  SignIn("Hen");
  games->ReportScore(300, "board_high", Record());
  games->ReportScore(120, "board_high", Record());
  games->ReportProgress("ach_first", 100.0, Record());
  games->ReportProgress("ach_first", 100.0, Record());  // again: still fine
  // Forty percent of a plain achievement is accepted and answered true, yet it stays locked and
  // nothing of the 40 is kept.
  games->ReportProgress("ach_second", 40.0, Record());  // no partial state
  games->IncrementAchievement("ach_steps", 4, Record());
  games->Poll();
  // One answer comes from SignIn and six from the reports; the lower score of 120 also counts as a
  // success, though 300 stays the best.
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, true, true, true}));
  EXPECT_EQ(games->store().BestScore("board_high"), 300);

  Start();
  EXPECT_TRUE(games->IsAuthenticated()) << "a returning player is signed in again";
  EXPECT_EQ(games->store().BestScore("board_high"), 300);
  EXPECT_TRUE(games->store().Achievement("ach_first").unlocked);
  EXPECT_FALSE(games->store().Achievement("ach_second").unlocked);
  EXPECT_EQ(games->store().Achievement("ach_steps").steps, 4);
  games->Authenticate(Record());
  // No Poll runs between this click and the restart, so the sign-out has to reach the record
  // without one.
  Click(*stack.Top(), SignInLayout().secondary);  // SIGN OUT
  Start();
  EXPECT_FALSE(games->IsAuthenticated()) << "signed out stays signed out";
  games->Authenticate(Record());
  EXPECT_EQ(games->signInScreen().name(), "Hen") << "the name of last time is offered";
  // Three Backspaces empty the offered "Hen", and Enter then confirms the way the primary button
  // does.
  for (int i = 0; i < 3; ++i)
    stack.Top()->KeyPressed(OverlayKey::Backspace);
  stack.Top()->KeyPressed(OverlayKey::Enter);
  // The 4 steps from before the restarts are still there, so 50 more would make 54; the count
  // stops at the 10 that unlock it.
  games->IncrementAchievement("ach_steps", 50, Record());
  games->Poll();
  EXPECT_TRUE(games->store().Achievement("ach_steps").unlocked);
  EXPECT_EQ(games->store().Achievement("ach_steps").steps, 10);
  EXPECT_EQ(games->store().playerName(), "Player") << "an empty field signs in as Player";
}

TEST_F(DesktopGamesTest, ASignInAndEachNewlyUnlockedAchievementSaySoOnScreen) {
  // This refers to the overlay inside the current client. Start() destroys that client, so the
  // last check must ask games for its notices again.
  ToastOverlay& notices = games->notices();
  EXPECT_FALSE(notices.visible());
  SignIn("Hen");
  EXPECT_EQ(notices.shown(), "Signed in to game services as Hen");
  // It leaves the game the pointer and the keys.
  EXPECT_FALSE(notices.fullWindow());
  EXPECT_EQ(stack.TopAt({270, 180}), nullptr);
  EXPECT_EQ(stack.TopFullWindow(), nullptr);
  // One step just past the notice's full time is enough to end it.
  stack.Step(ToastOverlay::kSeconds + 0.1f);
  EXPECT_FALSE(notices.visible());

  games->ReportProgress("ach_first", 100.0, Record());
  games->ReportProgress("ach_first", 100.0, Record());  // already unlocked: no second word
  games->IncrementAchievement("ach_steps", 9, Record());
  // The 9 steps before and these 5 would make 14, so the goal of 10 is crossed inside one call and
  // must still be announced once.
  games->IncrementAchievement("ach_steps", 5, Record());  // the tenth step unlocks it
  games->Poll();
  std::vector<std::string> shown;
  // Notices queue up and show one at a time, so each pass notes the current one and then lets its
  // time run out. The limit of five ends the loop even if a notice never goes away.
  for (int i = 0; i < 5 && notices.visible(); ++i) {
    shown.push_back(notices.shown());
    stack.Step(ToastOverlay::kSeconds + 0.1f);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Achievement unlocked: First",
                                             "Achievement unlocked: Stepper"}));
  // A restart does not announce what was unlocked before.
  Start();
  // The restarted client is signed in from the record and already holds ach_first as unlocked, so
  // neither fact may raise a notice.
  games->ReportProgress("ach_first", 100.0, Record());
  games->Poll();
  EXPECT_FALSE(games->notices().visible());
}

TEST_F(DesktopGamesTest, RefusedCallsAnswerFalseAndKeepNothing) {
  // Signed out.
  games->ReportScore(10, "board_high", Record());
  games->ShowAchievementsUI();
  EXPECT_EQ(stack.TopFullWindow(), nullptr) << "a screen is still up";
  SignIn("Hen");
  // Drops the answers of the signed-out report and of the sign-in, so the five left at the end
  // belong to the refused calls below.
  answers.clear();
  games->ReportScore(10, "no_such_board", Record());
  games->ReportProgress("no_such_achievement", 100.0, Record());
  games->IncrementAchievement("ach_first", 1, Record());  // not incremental
  games->IncrementAchievement("ach_steps", 0, Record());
  // Comparisons such as less-than or greater-than are false for NaN, so a plain range check can
  // let it through; it must be refused like an unknown id.
  games->ReportProgress("ach_first", std::nan(""), Record());
  games->Poll();
  EXPECT_EQ(answers, std::vector<bool>(5, false));
  EXPECT_TRUE(games->store().bestScores().empty());
  EXPECT_FALSE(games->store().Achievement("ach_first").unlocked);
  EXPECT_FALSE(FileSystem::FileExists(path + ".corrupt-1"));
}

TEST_F(DesktopGamesTest, CallsBeforeActivationAreRefused) {
  // A second client on the same record file, separate from the fixture's active one. Its refusal
  // still goes through Poll and opens no screen.
  DesktopGameServices fresh(log, Catalog(), path);
  fresh.Activate();  // not initialised: ignored
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "before the instance was initialised"));
  fresh.Authenticate(Record());
  fresh.Poll();
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(fresh.signInScreen().visible());
}

TEST_F(DesktopGamesTest, TheServicesScreensOpenSignedInAndCloseWithTheirControl) {
  SignIn("Hen");
  games->ShowAchievementsUI();
  EXPECT_EQ(stack.Top(), &games->achievementsScreen());
  // A tap outside the close control leaves it up.
  Click(*stack.Top(), {10, 10, 4, 4});
  EXPECT_TRUE(games->achievementsScreen().visible());
  // The control's rectangle is worked out from the picture size, so it is asked for with the size
  // the screen has now.
  Click(*stack.Top(),
        games->achievementsScreen().CloseButtonFor(games->achievementsScreen().pictureSize()));
  EXPECT_EQ(stack.TopFullWindow(), nullptr) << "a screen is still up";

  games->ShowLeaderboardUI();
  EXPECT_EQ(stack.Top(), &games->leaderboardScreen());
  // Opening one services screen closes the other, so a single Escape below is enough to clear
  // both.
  games->ShowAchievementsUI();  // one services screen at a time
  EXPECT_EQ(stack.Top(), &games->achievementsScreen());
  EXPECT_FALSE(games->leaderboardScreen().visible());
  stack.Top()->KeyPressed(OverlayKey::Escape);
  games->ShowLeaderboardUI();
  Click(*stack.Top(),
        games->leaderboardScreen().CloseButtonFor(games->leaderboardScreen().pictureSize()));
  EXPECT_EQ(stack.TopFullWindow(), nullptr) << "a screen is still up";
}

TEST_F(DesktopGamesTest, DebugLoggingSwitchDecidesTheServicesOwnEntries) {
  games->SetDebugLogging(false);
  SignIn("Quiet");
  games->ReportScore(5, "board_high", Record());
  games->Poll();
  EXPECT_FALSE(log.Contains("<Game Services> Score"));
  games->SetDebugLogging(true);
  // 9 beats the unlogged 5, which is why the entry below gives 9 as both the score and the best.
  games->ReportScore(9, "board_high", Record());
  games->Poll();
  EXPECT_TRUE(log.Contains("<Game Services> Score 9 reported to board_high (best 9)"));
}

}  // namespace
}  // namespace eggfall
