#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eggfall {

/// The signed-in account's access token.
struct SocialAccessToken {
  std::string userId;
  /// The granted permission names ("public_profile", "email", ...).
  std::vector<std::string> permissions;
};

/// What a sign-in attempt ended with. `error` is set when it failed; a
/// cancelled attempt has no error, and `IsLoggedIn()` afterwards tells
/// success from cancel.
struct SocialLoginResult {
  std::optional<std::string> error;
  bool cancelled = false;
  std::string rawResult;
};

/// A Graph API answer: `error` set on failure; otherwise the raw reply and
/// the reply parsed (an object member is itself an object).
struct SocialGraphResult {
  std::optional<std::string> error;
  std::string rawResult;
  nlohmann::json resultDictionary = nlohmann::json::object();
};

/// What a share or app-request dialog ended with: `error` set on failure,
/// `cancelled` when the player closed it.
struct SocialDialogResult {
  std::optional<std::string> error;
  bool cancelled = false;
  std::string rawResult;
};

/// A link to share: the content address, its title, description and
/// picture address.
struct SocialShareLink {
  std::string contentUrl;
  std::string title;
  std::string description;
  std::string photoUrl;
};

/// The social-network SDK, as the game uses it: initialisation, app
/// activation and events, sign-in with read permissions, the access token,
/// Graph API GET requests, link sharing and app requests. A phone port binds
/// the real SDK behind it; the desktop has a stand-in of ours and tests a
/// scriptable double.
///
/// Contracts:
/// - Every call returns at once. Completions run later on the main thread,
///   between or inside frames, never inside the call that started them;
///   each completion runs exactly once.
/// - A completion may outlive the component that asked: callers guard their
///   completions against their own destruction.
/// - `hideApp` (given to `Init`) is called with false when the SDK's own
///   screens cover the game and with true when they are gone.
/// - Nothing throws; failures arrive as error texts.
class SocialNetwork {
 public:
  using Done = std::function<void()>;
  using HideApp = std::function<void(bool isGameShown)>;

  virtual ~SocialNetwork() = default;

  virtual bool IsInitialized() const = 0;
  /// Starts initialisation; `done` runs once it has finished, successfully
  /// or not (`IsInitialized` tells which). `hideApp` may be empty.
  virtual void Init(Done done, HideApp hideApp) = 0;
  /// Records an app activation.
  virtual void ActivateApp() = 0;
  /// Records an app event by name, no value, no parameters.
  virtual void LogAppEvent(const std::string& name) = 0;

  /// True while a valid access token exists, also one kept from an earlier run.
  virtual bool IsLoggedIn() const = 0;
  /// The current token, or none while signed out.
  virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
  /// Signs the player out: the token is forgotten, here and on later starts.
  virtual void LogOut() = 0;
  /// Asks the player to sign in, granting some of `permissions`.
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const SocialLoginResult&)> done) = 0;
  /// A Graph API GET of `pathWithQuery` ("/me?fields=id,first_name").
  virtual void GraphRequest(const std::string& pathWithQuery,
                            std::function<void(const SocialGraphResult&)> done) = 0;
  /// The SDK's share dialog for a link.
  virtual void ShareLink(const SocialShareLink& link,
                         std::function<void(const SocialDialogResult&)> done) = 0;
  /// The SDK's app-request dialog with a message and nothing else.
  virtual void AppRequest(const std::string& message,
                          std::function<void(const SocialDialogResult&)> done) = 0;
};

}  // namespace eggfall
