#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/LifeToken.h"
#include "platform/core/SingletonComponent.h"
#include "platform/social/SocialNetwork.h"

namespace eggfall {

class GameData;
class SocialNetwork;
class UiButton;

/// The player's identity and the social-network sign-in.
///
/// From creation `myUserId` is the guest identifier (made once on the device
/// and kept in the player record); a sign-in, or one kept by the SDK from an
/// earlier start, replaces it with the social user id. Whatever happens, the
/// game-server login is started with the best identity at hand: the guest,
/// the social identity stored by an earlier sign-in, or the profile just
/// read. The sharing and invitation operations live here too, as they need
/// the sign-in state.
///
/// The SDK comes from `Services::social`; without one the player stays a
/// guest and the guest server login still runs.
class FacebookManager final : public SingletonComponent<FacebookManager> {
 public:
  /// The SDK reported a successful initialisation.
  bool IsSDKReady = false;
  /// The record's `fbAutoLogin`, taken before the first frame: the sign-in
  /// after initialisation asks the player when true.
  bool AutoLoginEnabled = false;
  // Scene settings: which read permissions to ask for.
  bool fbCanAccessEmail = true;
  bool fbCanAccessProfile = true;
  bool fbCanAccessFriends = true;
  /// The player is signed in; sharing and app requests need it.
  bool AmILoggedIn = false;
  /// Granted with the current token (set by a sign-in, or from the token
  /// kept by an earlier one).
  bool PERM_EMAIL = false;
  bool PERM_PUBLICPROFILE = false;
  bool PERM_USERFRIENDS = false;
  /// Granted permissions other than the three above, front first; as many
  /// slots as permissions were granted, the unused ones empty.
  std::vector<std::string> EXTRA_PERMS = {""};
  // Scene settings: what the user-info request asks for.
  bool _ReqEmail = true;
  bool _ReqName = true;
  /// The identifier of score uploads and of the leaderboard's own line.
  std::string myUserId;
  std::string myName;
  std::string myFirstName;
  std::string myLastName;
  std::string myEmail;
  /// The sign-in control; made non-interactable once signed in and
  /// interactable again on sign-out.
  UiButton* loginButton = nullptr;

  /// The sign-in control's action (`IsClicked` true) and the automatic
  /// attempt after initialisation (false): asks the player to sign in when
  /// appropriate, or refreshes the profile when already signed in.
  void LogIn(bool IsClicked);
  /// The account's SIGN OUT: the SDK forgets the sign-in, and from now on
  /// (this start and the next) the game plays as the guest: `myUserId` is
  /// the guest identifier again, the stored social id and the automatic
  /// sign-in are forgotten, the game server is logged into as the guest
  /// and a leaderboard on show gets the guest's own line. Signing in again
  /// (under another name, say) starts afresh.
  void LogOut();
  /// Asks the Graph API for the profile fields the permissions allow.
  void RequestUserInfo();
  /// "<facebook> " + `_msg` as info (`IsLog`), else error (`IsError`), else warning.
  void FacebookLog(const std::string& _msg, bool IsLog, bool IsError, bool IsWarning);

  // SDK completions.
  void OnFBSDKInit();
  void OnLoggedIn(const SocialLoginResult& result);
  void ScanFBPerm(const std::string& _fbperm);
  void OnUserInfoGrabbed(const SocialGraphResult& result);
  /// The SDK's screens cover (false) or uncover the game: nothing to do here.
  void OnHideUnity(bool isGAMEReady) { (void)isGAMEReady; }

  // Sharing and invitations (controls bound in the scene).
  /// Shares the game's page with its title, description and picture.
  void Share();
  /// The share control: signed in, `Share`; signed out, the sign-in, and
  /// the share once that sign-in succeeds.
  void ShareOrSignIn();
  void ShareLink(const std::string& gameUrl, const std::string& gameName,
                 const std::string& contDes, const std::string& photoUrl);
  void ShareLinkCallBack(const SocialDialogResult& result);
  /// Asks for up to `_Limit` friends who can be invited.
  void ReqInvitableFriends(int _Limit);
  void OnInvitableFriends(const SocialGraphResult& result);
  /// Sends an invitation with `_MESSAGE` through the SDK's request dialog.
  void SendAppRequest(const std::string& _MESSAGE);

  /// Read by the tests of the permission scan.
  int permissionCount() const { return PERM_LENGTH; }
  int extraPermissionCount() const { return PERM_NO; }

 private:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

  /// With leaderboard rows on show, the player's own line is built again
  /// under the current identity.
  void RebuildOwnRow();
  /// Waits half a second of game time, then logs in to the game server as
  /// the guest (`guest`) or as the stored social identity.
  Routine NotLoggedIn(bool guest);
  /// Sets the permission flags and `EXTRA_PERMS` from a token's grants.
  void ScanGrantedPermissions(const SocialAccessToken& token);
  /// The login of this start's identity (guest or stored), at most once
  /// per identity; a profile's login after a sign-in is `StartServerLogin`.
  void StartIdentityLogin(std::string userId, std::string firstName, std::string lastName);
  void StartServerLogin(std::string userId, std::string firstName, std::string lastName,
                        std::string email);
  void ActivateApp();
  std::vector<std::string> Permissions() const;
  GameData* record() const;
  SocialNetwork* sdk() const;

  std::optional<std::string> identityLoginFor_;
  bool shareAfterSignIn_ = false;
  int PERM_LENGTH = 0;
  int PERM_NO = 0;
  LifeToken life_;
};

}  // namespace eggfall
