// Signing out: the one way back from a social identity to the guest.
#include "game/GameData.h"
#include "platform/social/SocialNetwork.h"
#include "platform/ui/UiWidgets.h"
#include "services/FacebookManager.h"

namespace eggfall {

void FacebookManager::LogOut() {
  if (SocialNetwork* social = sdk())
    social->LogOut();
  const bool wasSignedIn = AmILoggedIn;
  AmILoggedIn = false;
  if (loginButton)
    loginButton->interactable = true;
  // The grants belonged to the token that is gone.
  PERM_EMAIL = PERM_PUBLICPROFILE = PERM_USERFRIENDS = false;
  PERM_LENGTH = PERM_NO = 0;
  EXTRA_PERMS = {""};
  myName.clear();
  myFirstName.clear();
  myLastName.clear();
  myEmail.clear();
  AutoLoginEnabled = false;
  GameData* data = record();
  if (data) {
    // Else the next start would log the stored social identity in, or
    // open the sign-in by itself.
    data->userId.clear();
    data->fbAutoLogin = false;
    myUserId = data->nonLoggedInId;
  }
  if (wasSignedIn)
    FacebookLog("Logged Out", true, false, false);
  StartServerLogin(myUserId, data ? data->defaultUserName : std::string(), "", "");
  RebuildOwnRow();
}

}  // namespace eggfall
