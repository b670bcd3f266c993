#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/social/SocialCompletions.h"
#include "platform/social/SocialNetwork.h"

namespace eggfall {

/// The social-network SDK's test double: every answer is scripted through
/// its public fields, every call is recorded, and completions run on
/// `completions().Pump()` (add `SocialSystem(double.completions())` to a scene
/// to pump once a frame). Answers come after `frames` pumps, or are held
/// until `completions().Release()` with `SocialCompletions::kHeld`.
///
/// Unscripted, it behaves as a healthy SDK: initialisation succeeds, a
/// sign-in grants `grantedToken`, "/me?fields=..." answers the asked fields
/// of `profile`, "/{id}/picture?..." answers a picture address below
/// `pictureBase`, "/me/invitable_friends?..." answers `friends`, dialogs
/// succeed.
class ScriptedSocialNetwork final : public SocialNetwork {
 public:
  /// A scripted Graph API answer for paths starting with `pathPrefix`.
  struct GraphRule {
    std::string pathPrefix;
    SocialGraphResult result;
    int frames = 0;
  };
  enum class LoginOutcome { Grant, Cancel, Error };
  enum class DialogOutcome { Send, Cancel, Error };

  // --- Script (read when a call is made) ----------------------------------
  /// How many of the next initialisations fail before they succeed again.
  int failingInits = 0;
  int initFrames = 0;
  LoginOutcome loginOutcome = LoginOutcome::Grant;
  std::string loginError = "Login failed: network error";
  /// The token a granted sign-in gives. Empty `permissions` grants exactly
  /// what was asked for.
  SocialAccessToken grantedToken{"100000000000001", {}};
  int loginFrames = 0;
  /// The signed-in profile "/me" answers from (its "id" is the token's).
  nlohmann::json profile = {{"name", "Ada Lovelace"},
                            {"first_name", "Ada"},
                            {"last_name", "Lovelace"},
                            {"email", "ada@example.com"}};
  std::string pictureBase = "http://127.0.0.1:8765/avatars/";
  nlohmann::json friends = nlohmann::json::array();
  /// Checked in order before the built-in answers; the first prefix match wins.
  std::vector<GraphRule> graphRules;
  int graphFrames = 0;
  DialogOutcome shareOutcome = DialogOutcome::Send;
  DialogOutcome requestOutcome = DialogOutcome::Send;
  std::string dialogError = "Dialog failed";
  int dialogFrames = 0;
  /// Whether sign-in and dialogs cover the game (hide-app false when they
  /// open, true just before their completion).
  bool screensCoverGame = true;

  /// Answers `result` for paths starting with `pathPrefix`.
  void AnswerGraph(std::string pathPrefix, SocialGraphResult result, int frames = 0);
  /// A Graph API error for paths starting with `pathPrefix`.
  void FailGraph(std::string pathPrefix, std::string error, int frames = 0);
  /// A sign-in kept from an earlier run: logged in from the start.
  void SignInAlready(SocialAccessToken token) { token_ = std::move(token); }
  /// Signs out (the token expired or was revoked).
  void SignOut() { token_.reset(); }
  /// A new start of the app: not initialised, no hide-app handlers, nothing
  /// pending; the token stays, as the device keeps it between starts.
  void Relaunch();
  /// Calls every hide-app handler given to `Init`, as the SDK's screens do.
  void NotifyGameShown(bool isGameShown);

  // --- Record -------------------------------------------------------------
  /// Every call in order: "Init", "ActivateApp", "LogAppEvent <name>",
  /// "LogIn <perm,perm>", "LogOut", "Graph <path>", "ShareLink <url>", "AppRequest <message>".
  std::vector<std::string> calls;
  std::vector<std::vector<std::string>> loginRequests;
  std::vector<std::string> graphPaths;
  std::vector<SocialShareLink> shares;
  std::vector<std::string> appRequests;
  int activations = 0;
  std::vector<std::string> appEvents;
  /// What the hide-app handlers were called with, in order.
  std::vector<bool> hideAppCalls;
  int hideAppHandlers() const { return static_cast<int>(hideApp_.size()); }
  int CallCount(const std::string& prefix) const;

  SocialCompletions& completions() { return completions_; }

  // --- SocialNetwork ------------------------------------------------------
  bool IsInitialized() const override { return initialized_; }
  void Init(Done done, HideApp hideApp) override;
  void ActivateApp() override;
  void LogAppEvent(const std::string& name) override;
  bool IsLoggedIn() const override { return token_.has_value(); }
  std::optional<SocialAccessToken> CurrentAccessToken() const override { return token_; }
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
  SocialGraphResult BuiltInAnswer(const std::string& path) const;
  void Dialog(DialogOutcome outcome, std::string raw,
              std::function<void(const SocialDialogResult&)> done);
  void Cover();
  void Uncover();

  bool initialized_ = false;
  std::optional<SocialAccessToken> token_;
  std::vector<HideApp> hideApp_;
  SocialCompletions completions_;
};

}  // namespace eggfall
