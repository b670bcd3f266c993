// Sharing and invitations: the social operations that need a sign-in.
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/social/SocialNetwork.h"
#include "platform/storage/Settings.h"
#include "presentation/Notices.h"
#include "services/FacebookManager.h"

namespace eggfall {

// Shares the page described in the settings, through `ShareLink`, which does the sign-in check.
void FacebookManager::Share() {
  const Settings defaults;
  // With no settings service the default-constructed values are shared. `defaults` is a local of
  // its own, so the reference stays valid for the whole call.
  const Settings& settings = services().settings ? *services().settings : defaults;
  ShareLink(settings.shareContentUrl, settings.shareTitle, settings.shareDescription,
            settings.sharePictureUrl);
}

void FacebookManager::ShareOrSignIn() {
  if (AmILoggedIn) {
    Share();
    return;
  }
  // The share waits for the sign-in it needs; a cancelled or failed one
  // drops it.
  shareAfterSignIn_ = true;
  // The flag is already set at this point, so a sign-in that completed inside this call would
  // still find the share waiting.
  LogIn(true);
}

void FacebookManager::ShareLink(const std::string& gameUrl, const std::string& gameName,
                                const std::string& contDes, const std::string& photoUrl) {
  // Checked here as well as in `ShareOrSignIn`, because `Share` and this method are public and can
  // be called directly.
  if (!AmILoggedIn) {
    FacebookLog("LOGIN Required For LINK Sharing", false, true, false);
    return;
  }
  // The dialog may end long after this call, and the callback captures `this`, hence the guard
  // from `life_`. Without an SDK nothing is opened and no callback follows.
  if (SocialNetwork* social = services().social)
    social->ShareLink(SocialShareLink{gameUrl, gameName, contDes, photoUrl},
                      life_.Guard([this](const SocialDialogResult& r) { ShareLinkCallBack(r); }));
}

void FacebookManager::ShareLinkCallBack(const SocialDialogResult& result) {
  // Tested before `cancelled`, so a failed dialog is never logged as cancelled or shared.
  if (result.error)
    return;
  // A dialog the player closed shared nothing, and the log says so.
  if (result.cancelled) {
    FacebookLog("Link Sharing Cancelled", true, false, false);
    return;
  }
  FacebookLog("Link Shared", true, false, false);
  Notices::Post("Link shared");
}

void FacebookManager::ReqInvitableFriends(int _Limit) {
  // This flag also covers the signed-out case, since `LogOut` clears it along with `AmILoggedIn`.
  if (!PERM_USERFRIENDS) {
    FacebookLog("USER FIRENDS : Permission Required", false, true, false);
    return;
  }
  log().Info("REQUESTING.....");
  // The limit goes into the query as given: 25 asks for "/me/invitable_friends?limit=25".
  if (SocialNetwork* social = services().social)
    social->GraphRequest(
        "/me/invitable_friends?limit=" + std::to_string(_Limit),
        life_.Guard([this](const SocialGraphResult& r) { OnInvitableFriends(r); }));
}

void FacebookManager::OnInvitableFriends(const SocialGraphResult& result) {
  // The reply is only logged as raw text; no friend list is parsed or kept.
  log().Info(result.rawResult);
}

void FacebookManager::SendAppRequest(const std::string& _MESSAGE) {
  if (!AmILoggedIn) {
    FacebookLog("LOGIN Required For Sending App Requests", false, true, false);
    return;
  }
  if (SocialNetwork* social = services().social)
    social->AppRequest(_MESSAGE, life_.Guard([this](const SocialDialogResult& r) {
      // Logged before the check, so failed and cancelled requests leave their raw result too.
      log().Info(r.rawResult);
      if (!r.error && !r.cancelled)
        Notices::Post("Invitation sent");
    }));
}

}  // namespace eggfall
