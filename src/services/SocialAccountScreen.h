#pragma once

#include "platform/core/Component.h"

namespace eggfall {

class UiText;

/// The signed-in player's account, opened by the main screen's name
/// control: whose game it is, SIGN OUT (back to the guest; signing in again
/// gives another name) and OK. The component sits on the screen's own
/// object, which it shows and hides.
class SocialAccountScreen final : public ComponentBase<SocialAccountScreen> {
 public:
  /// Where the player's name goes.
  UiText* nameText = nullptr;

  /// The name control: the account while signed in, else the sign-in.
  static void OpenOrSignIn(SocialAccountScreen* account);

  /// Shows the screen with the signed-in player's name.
  void Open();
  void Close();
  /// Signs out and closes the screen.
  void SignOut();

 private:
  void OnFrame() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace eggfall
