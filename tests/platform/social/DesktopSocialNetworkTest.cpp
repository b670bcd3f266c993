// The desktop social network, driven through its screens' input hooks as a
// player would, on a real data folder.
#include "platform/social/DesktopSocialNetwork.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/storage/FileSystem.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Gives each test a real SDK on its own temporary folder. The log and the folder are declared
// before the SDK, so they are destroyed after it and it can use both until its end.
struct DesktopSocialTest : ::testing::Test {
  Log log;
  test::TempDir data;
  std::unique_ptr<DesktopSocialNetwork> sdk;
  // Each value the SDK passes to its shown callback: false when a screen covers the game, true
  // when the game is back. Start does not clear it, so a test that restarts sees the values of
  // both runs.
  std::vector<bool> shown;

  DesktopSocialTest() {
    log.SetEcho(false);
    log.SetCapture(true);
    // The fatal check sits in Start because GoogleTest's ASSERT macros return from the function
    // and cannot be used in a constructor.
    Start();
  }
  // One start of the app: a fresh SDK on the same data folder, initialised.
  void Start(bool interactive = true) {
    // The new SDK is built before the assignment destroys the old one, so for a moment two of them
    // exist on the same folder. References to the old SDK's screens are dead after this line.
    sdk = std::make_unique<DesktopSocialNetwork>(
        log, DesktopSocialNetwork::Options{data.str(), "http://127.0.0.1:9/", interactive});
    sdk->Init({}, [this](bool s) { shown.push_back(s); });
    // Init reports through the completion queue, so the queue is emptied before the state is
    // checked.
    sdk->completions().Drain();
    ASSERT_TRUE(sdk->IsInitialized());
  }
  std::string SessionPath() const { return FileSystem::Join(data.str(), "social_session.json"); }

  // Sends one byte as one character, which is right for ASCII only. An accented letter would
  // arrive as two characters, so such text has to go to TextEntered directly as a code point.
  void Type(Overlay& screen, const std::string& text) {
    for (char c : text)
      screen.TextEntered(static_cast<unsigned char>(c));
  }
  // Presses and releases at the centre of a control, using the layout for the screen's own picture
  // size so that the point and the hit areas agree.
  void Click(SocialSignInOverlay& screen, int control) {
    const auto layout = screen.LayoutFor(screen.pictureSize());
    const OverlayRect& r = layout.controls[control];
    const Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
    screen.PointerDown(at);
    screen.PointerUp(at);
  }
  // Signs in through the screen; returns the result.
  SocialLoginResult SignIn(const std::string& first, const std::string& last, bool untickEmail) {
    std::optional<SocialLoginResult> result;
    sdk->LogInWithReadPermissions({"public_profile", "email", "user_friends"},
                                  [&](const SocialLoginResult& r) { result = r; });
    SocialSignInOverlay& screen = sdk->signInScreen();
    EXPECT_TRUE(screen.visible());
    Click(screen, SocialSignInOverlay::kFirstField);
    // The field may open with a remembered name, and typing would add to it. Each Backspace must
    // remove something or this loop does not end.
    while (!screen.firstName().empty())
      screen.KeyPressed(OverlayKey::Backspace);
    Type(screen, first);
    // Tab moves the typing from the first name to the last name.
    screen.KeyPressed(OverlayKey::Tab);
    while (!screen.lastName().empty())
      screen.KeyPressed(OverlayKey::Backspace);
    Type(screen, last);
    // A click toggles the box, so this counts on it being ticked when the screen opens.
    if (untickEmail)
      Click(screen, SocialSignInOverlay::kEmailCheck);
    Click(screen, SocialSignInOverlay::kSignIn);
    // The callback writes to a local variable through a reference, so it has to run before this
    // function returns.
    sdk->completions().Drain();
    EXPECT_TRUE(result.has_value());
    // When no answer came, an empty result is returned, so the test fails on its checks instead of
    // reading an empty optional.
    return result.value_or(SocialLoginResult{});
  }
  // Sends one request and waits for its answer. The request must not call back before it returns,
  // which is checked before the queue is drained.
  SocialGraphResult Graph(const std::string& path) {
    std::optional<SocialGraphResult> result;
    sdk->GraphRequest(path, [&](const SocialGraphResult& r) { result = r; });
    EXPECT_FALSE(result) << "answers come later, never inside the call";
    sdk->completions().Drain();
    return result.value_or(SocialGraphResult{});
  }
};

// The id is worked out from the name alone, ignoring case and outer spaces, so the same person
// gets the same profile each time. Unticking the email box drops that permission and keeps the
// others in the order they were asked for.
TEST_F(DesktopSocialTest, TypedNameSignsInWithAStableIdAndTheTickedPermissions) {
  const SocialLoginResult result = SignIn("Ada", "Lovelace", /*untickEmail=*/true);
  EXPECT_FALSE(result.error);
  EXPECT_FALSE(result.cancelled);
  ASSERT_TRUE(sdk->IsLoggedIn());
  const SocialAccessToken token = *sdk->CurrentAccessToken();
  EXPECT_EQ(token.userId, ProfileIdFor("Ada", "Lovelace"));
  EXPECT_EQ(token.userId, ProfileIdFor(" ada ", "LOVELACE")) << "the same profile";
  EXPECT_NE(token.userId, ProfileIdFor("Ada", "Byron"));
  EXPECT_EQ(token.userId.size(), 15u);
  EXPECT_EQ(token.permissions, (std::vector<std::string>{"public_profile", "user_friends"}));
  EXPECT_EQ(shown, (std::vector<bool>{false, true})) << "the screen covered the game, then not";

  const SocialGraphResult me = Graph("/me?fields=name,first_name,last_name,email");
  EXPECT_EQ(me.resultDictionary, (nlohmann::json{{"id", token.userId},
                                                 {"name", "Ada Lovelace"},
                                                 {"first_name", "Ada"},
                                                 {"last_name", "Lovelace"}}))
      << "no email: it was unticked";
}

TEST_F(DesktopSocialTest, SignInIsRememberedAcrossStartsAndTheNextScreenIsPrefilled) {
  SignIn("Grace", "Hopper", false);
  // The id is copied because Start destroys the SDK that holds the token.
  const std::string id = sdk->CurrentAccessToken()->userId;

  Start();
  ASSERT_TRUE(sdk->IsLoggedIn()) << "the existing sign-in";
  EXPECT_EQ(sdk->CurrentAccessToken()->userId, id);
  EXPECT_EQ(sdk->CurrentAccessToken()->permissions,
            (std::vector<std::string>{"public_profile", "email", "user_friends"}));
  // The address is made from the typed name, in lower case with a dot between first and last name.
  EXPECT_EQ(Graph("/me?fields=email").resultDictionary["email"], "grace.hopper@eggfall.example");
  // A leftover temporary file would mean that the save was not finished by putting it in place of
  // the session file.
  EXPECT_FALSE(FileSystem::FileExists(FileSystem::TemporaryPathFor(SessionPath())));
}

TEST_F(DesktopSocialTest, CorruptSessionFileIsLoggedKeptAsideAndStartsSignedOut) {
  // Four kinds of damage: JSON that breaks off, JSON that is not an object, a version that is not
  // accepted, and a complete file whose user id holds a control character. The last one parses
  // well, so the values have to be checked too.
  for (const std::string& bytes : {std::string("{\"version\":1,\"user_id\":"), std::string("[]"),
                                   std::string("{\"version\":9}"),
                                   std::string(R"({"version":1,"user_id":"a\u0001b","first_name":"",
                                    "last_name":"","email":"","signed_in":true,"permissions":[]})")}) {
    SCOPED_TRACE(bytes);
    { std::ofstream(SessionPath(), std::ios::binary) << bytes; }
    // Without this, the error of the round before would satisfy the log check below.
    log.Clear();
    Start();
    EXPECT_FALSE(sdk->IsLoggedIn());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Social sign-in file"));
    std::string kept;
    // A false result means that the file was read without an error. Each round expects its own
    // bytes here, so a newer damaged file has to replace the one set aside earlier.
    EXPECT_FALSE(FileSystem::ReadFile(SessionPath() + ".corrupt", kept));
    EXPECT_EQ(kept, bytes) << "nothing is lost";
  }
  // Signing in again writes a good file over it.
  SignIn("Ada", "Lovelace", false);
  Start();
  EXPECT_TRUE(sdk->IsLoggedIn());
}

// Two ways of leaving the screen, the Cancel button and Escape, must each give one cancelled
// answer without an error. Three spaces count as no name: Enter leaves the screen open with a
// problem text.
TEST_F(DesktopSocialTest, CancelEscapeAndAnEmptyNameDoNotSignIn) {
  std::vector<SocialLoginResult> results;
  auto keep = [&](const SocialLoginResult& r) { results.push_back(r); };
  SocialSignInOverlay& screen = sdk->signInScreen();
  sdk->LogInWithReadPermissions({"public_profile"}, keep);
  Click(screen, SocialSignInOverlay::kCancel);
  sdk->LogInWithReadPermissions({"public_profile"}, keep);
  Type(screen, "   ");
  screen.KeyPressed(OverlayKey::Enter);
  screen.KeyPressed(OverlayKey::Enter);
  EXPECT_TRUE(screen.visible()) << "a blank name cannot sign in";
  EXPECT_FALSE(screen.problem().empty());
  screen.KeyPressed(OverlayKey::Escape);
  sdk->completions().Drain();
  ASSERT_EQ(results.size(), 2u);
  for (const SocialLoginResult& r : results) {
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.error);
  }
  EXPECT_FALSE(sdk->IsLoggedIn());
  // Cancelling must not leave a session behind for the next start to pick up.
  EXPECT_FALSE(FileSystem::FileExists(SessionPath()));
}

TEST_F(DesktopSocialTest, LongAndAccentedNamesAreCutByCharacters) {
  SocialSignInOverlay& screen = sdk->signInScreen();
  sdk->LogInWithReadPermissions({"public_profile"}, {});
  for (int i = 0; i < 50; ++i)
    screen.TextEntered(U'\u00e9');
  // The limit counts characters while size() counts bytes. This letter takes two bytes in UTF-8,
  // so a full field holds twice the limit, and one Backspace must remove both bytes or leave a
  // broken character.
  EXPECT_EQ(screen.firstName().size(), 2 * SocialSignInOverlay::kMaxNameChars);
  screen.KeyPressed(OverlayKey::Backspace);
  EXPECT_EQ(screen.firstName().size(), 2 * (SocialSignInOverlay::kMaxNameChars - 1));
  screen.Cancel();
}

TEST_F(DesktopSocialTest, PicturesPointAtTheGameServerAndFriendsComeFromTheLocalList) {
  // Pictures are answered without a sign-in, while the friends list is refused until there is one.
  const SocialGraphResult picture = Graph("/123/picture?g&width=90&height=90&redirect=false");
  EXPECT_FALSE(picture.error);
  EXPECT_EQ(picture.resultDictionary["data"]["url"], "http://127.0.0.1:9/avatars/123.png");
  EXPECT_TRUE(Graph("/me/invitable_friends?limit=2").error) << "signed out";

  SignIn("Ada", "Lovelace", false);
  const SocialGraphResult friends = Graph("/me/invitable_friends?limit=2");
  ASSERT_TRUE(friends.resultDictionary["data"].is_array());
  EXPECT_EQ(friends.resultDictionary["data"].size(), 2u);
  EXPECT_EQ(friends.resultDictionary["data"][0]["name"], "Mia Brooks");
}

// Runs three dialogs in turn on one screen: a share sent with Enter, a request sent with its
// button, and a share left with Escape. The answers are collected in that order by a single drain.
TEST_F(DesktopSocialTest, ShareAndRequestDialogsSendOrCancel) {
  SocialDialogOverlay& dialog = sdk->dialogScreen();
  std::vector<SocialDialogResult> results;
  auto keep = [&](const SocialDialogResult& r) { results.push_back(r); };
  sdk->ShareLink({"https://x.example/p", "T", "D", "https://x.example/p.jpg"}, keep);
  EXPECT_TRUE(dialog.visible());
  Type(dialog, "hi");
  dialog.KeyPressed(OverlayKey::Enter);
  sdk->AppRequest("Play with me", keep);
  // The layout is taken after the request dialog has opened, since the friend rows belong to that
  // dialog.
  const auto layout = dialog.LayoutFor(dialog.pictureSize());
  ASSERT_EQ(layout.friends.size(), 5u);
  // Five units in from the corner is enough to land inside the row.
  const Vector2 first{layout.friends[0].x + 5, layout.friends[0].y + 5};
  dialog.PointerDown(first);
  dialog.PointerUp(first);  // unpicks the first friend
  const Vector2 send{layout.send.x + 5, layout.send.y + 5};
  dialog.PointerDown(send);
  dialog.PointerUp(send);
  sdk->ShareLink({"https://x.example/p", "T", "D", ""}, keep);
  dialog.KeyPressed(OverlayKey::Escape);
  sdk->completions().Drain();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(results[0].error || results[0].cancelled);
  const auto request = nlohmann::json::parse(results[1].rawResult);
  // All five friends start out picked, so unpicking the first leaves four, and the first one sent
  // is the second of the SDK's list.
  EXPECT_EQ(request["to"].size(), 4u);
  EXPECT_EQ(request["to"][0], sdk->friends()[1]["id"]);
  EXPECT_TRUE(results[2].cancelled);
  // One false and true pair for each of the three dialogs.
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false, true}));
}

TEST_F(DesktopSocialTest, OneScreenAtATimeAndWithoutAWindowScreensCancel) {
  std::vector<SocialDialogResult> results;
  sdk->ShareLink({}, [&](const SocialDialogResult& r) { results.push_back(r); });
  sdk->AppRequest("again", [&](const SocialDialogResult& r) { results.push_back(r); });
  sdk->completions().Drain();
  // Only the refusal has been answered. The first dialog is still open and gives no answer until
  // it is closed.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].error) << "the second dialog is refused while one is open";
  sdk->dialogScreen().Cancel();

  // Without a window nobody could answer a screen, so the sign-in must come back as cancelled
  // instead of waiting, and the screen must not appear.
  Start(/*interactive=*/false);
  std::optional<SocialLoginResult> login;
  sdk->LogInWithReadPermissions({"public_profile"}, [&](const SocialLoginResult& r) { login = r; });
  sdk->completions().Drain();
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->cancelled);
  EXPECT_FALSE(sdk->signInScreen().visible());
}

}  // namespace
}  // namespace eggfall
