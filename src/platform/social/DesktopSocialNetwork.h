#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/social/SocialCompletions.h"
#include "platform/social/SocialDialogOverlay.h"
#include "platform/social/SocialNetwork.h"
#include "platform/social/SocialSessionStore.h"
#include "platform/social/SocialSignInOverlay.h"

namespace eggfall {

class Log;

/// The social network on the desktop, a stand-in of ours: its sign-in,
/// share and app-request screens are overlays in the game window (add
/// `signInScreen()` and `dialogScreen()` to the window's overlay stack and
/// `SocialSystem(completions())` to the scene).
///
/// - Sign-in: the player types a name; the profile's user id is stable for
///   that name, and the token grants "public_profile" plus the asked email
///   and friends permissions the player left ticked. The sign-in is
///   remembered in the data folder, so the next start finds it.
/// - Graph API: "/me?fields=..." answers from the signed-in profile,
///   "/{id}/picture?...&redirect=false" points at the game server's
///   generated pictures ("<server>/avatars/<id>.png"), and
///   "/me/invitable_friends?limit=N" answers from a small local friends list.
/// - Its screens cover the game: the hide-app handlers hear false when one
///   opens and true when it closes.
/// - Without a window (`interactive` false) nobody can answer a screen:
///   sign-ins and dialogs end cancelled at once.
class DesktopSocialNetwork final : public SocialNetwork {
 public:
  struct Options {
    /// Where the sign-in is remembered (the app's data folder).
    std::string dataFolder;
    /// The game server's base address; pictures live below it.
    std::string serverUrl;
    bool interactive = true;
  };

  DesktopSocialNetwork(Log& log, Options options);

  SocialSignInOverlay& signInScreen() { return signIn_; }
  SocialDialogOverlay& dialogScreen() { return dialog_; }
  SocialCompletions& completions() { return completions_; }
  /// The local friends list ("id", "name", "picture").
  const nlohmann::json& friends() const { return friends_; }
  int activations() const { return activations_; }

  bool IsInitialized() const override { return initialized_; }
  void Init(Done done, HideApp hideApp) override;
  void ActivateApp() override { ++activations_; }
  void LogAppEvent(const std::string& name) override { (void)name; }
  bool IsLoggedIn() const override { return initialized_ && session_.signedIn; }
  std::optional<SocialAccessToken> CurrentAccessToken() const override;
  /// Forgets the token in the session file too; the names stay, to fill
  /// the sign-in screen next time.
  void LogOut() override;
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const SocialLoginResult&)> done) override;
  void GraphRequest(const std::string& pathWithQuery,
                    std::function<void(const SocialGraphResult&)> done) override;
  void ShareLink(const SocialShareLink& link,
                 std::function<void(const SocialDialogResult&)> done) override;
  void AppRequest(const std::string& message,
                  std::function<void(const SocialDialogResult&)> done) override;

 private:
  bool ScreenOpen() const { return signIn_.visible() || dialog_.visible(); }
  void NotifyGameShown(bool shown);
  bool EndDialogAtOnce(std::function<void(const SocialDialogResult&)>& done);
  void SignedIn(const SocialSignInOverlay::Answer& answer);
  template <class Result>
  void Refuse(std::function<void(const Result&)> done, std::string error);

  Log& log_;
  Options options_;
  SocialSessionStore store_;
  SocialSession session_;
  bool initialized_ = false;
  bool loaded_ = false;
  int activations_ = 0;
  int posts_ = 0;
  nlohmann::json friends_;
  std::vector<HideApp> hideApp_;
  SocialSignInOverlay signIn_;
  SocialDialogOverlay dialog_;
  SocialCompletions completions_;
};

}  // namespace eggfall
