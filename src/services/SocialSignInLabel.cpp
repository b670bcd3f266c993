/*
 * Picks the caption's text anew at each frame, with signedInText standing in for an empty first
 * name, and writes it just when it differs.
 */
#include "services/SocialSignInLabel.h"

#include "platform/ui/UiWidgets.h"
#include "services/FacebookManager.h"

namespace eggfall {

void SocialSignInLabel::OnFrame() {
  if (!caption)
    return;
  const FacebookManager* social = FacebookManager::Instance;
  std::string text = signedOutText;
  if (social && social->AmILoggedIn)
    text = social->myFirstName.empty() ? signedInText : social->myFirstName;
  if (caption->text != text)
    caption->text = text;
}

}  // namespace eggfall
