#pragma once

#include <string>

#include "platform/core/Component.h"

namespace eggfall {

class UiText;

/// The social sign-in control's caption: it invites to sign in while signed
/// out, and shows whose game it is once signed in (the control then opens
/// the account).
class SocialSignInLabel final : public ComponentBase<SocialSignInLabel> {
 public:
  UiText* caption = nullptr;
  std::string signedOutText = "SIGN IN";
  std::string signedInText = "SIGNED IN";

 private:
  void OnFrame() override;
};

}  // namespace eggfall
