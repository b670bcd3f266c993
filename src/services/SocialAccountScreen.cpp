/*
 * Shows and hides the account screen and takes its name and sign-in state from the live
 * `FacebookManager`. It keeps no state of its own, so `OnFrame` compares with the manager and
 * closes the screen once the sign-in is gone.
 */
#include "services/SocialAccountScreen.h"

#include "platform/core/CloneMap.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiWidgets.h"
#include "services/FacebookManager.h"

namespace eggfall {

void SocialAccountScreen::OpenOrSignIn(SocialAccountScreen* account) {
  FacebookManager* social = FacebookManager::Instance;
  if (!social)
    return;
  // Without an account screen even a signed-in player goes to `LogIn`, which then refreshes the
  // profile.
  if (social->AmILoggedIn && account)
    account->Open();
  else
    social->LogIn(true);
}

void SocialAccountScreen::Open() {
  const FacebookManager* social = FacebookManager::Instance;
  // The first name stands in when the full name is empty.
  if (nameText && social)
    nameText->text = social->myName.empty() ? social->myFirstName : social->myName;
  gameObject().SetActive(true);
}

void SocialAccountScreen::Close() {
  gameObject().SetActive(false);
}

void SocialAccountScreen::SignOut() {
  if (FacebookManager* social = FacebookManager::Instance)
    social->LogOut();
  Close();
}

void SocialAccountScreen::OnFrame() {
  // Signed out behind it (the token was revoked), the account is gone.
  const FacebookManager* social = FacebookManager::Instance;
  if (!social || !social->AmILoggedIn)
    Close();
}

void SocialAccountScreen::RemapReferences(const CloneMap& map) {
  // Points a cloned screen at its own name text.
  map.Remap(nameText);
}

}  // namespace eggfall
