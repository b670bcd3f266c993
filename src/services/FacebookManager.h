#pragma once

#include <string>

#include "platform/core/Component.h"

namespace eggfall {

/// The player's identity: the guest identifier made once on the device, and
/// (once social sign-in lands) the social-network account.
///
/// When created it gives the player record a guest identifier if it has none
/// (so the save component must load the record first) and takes it as
/// `myUserId`. There is no social-network sign-in yet, so `myUserId` stays the
/// guest identifier.
class FacebookManager final : public ComponentBase<FacebookManager> {
 public:
  /// The live instance (set at creation; a second copy takes over).
  static FacebookManager* Instance;

  /// True while the player is signed in to the social network.
  bool AmILoggedIn = false;
  /// The player's identifier for score uploads and the leaderboard: the
  /// guest identifier until a social sign-in succeeds.
  std::string myUserId;

 private:
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace eggfall
