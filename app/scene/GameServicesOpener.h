#pragma once

#include "platform/core/Component.h"

namespace eggfall {

class GameManager;

/// The main screen's way into the game-services screens. The services show
/// their screens to a signed-in player only, so a press while signed out
/// asks for the sign-in first and opens the screen once it has succeeded.
/// A cancelled sign-in leaves the wish behind until the next press of a
/// game-services control replaces or forgets it.
class GameServicesOpener final : public ComponentBase<GameServicesOpener> {
 public:
  using Show = void (GameManager::*)();

  /// Opens the screen `show` opens, signing in first if need be.
  void Open(Show show);
  /// The sign-in control: signs in (or shows the account) and forgets any
  /// screen wished for before.
  void SignIn();

 private:
  void OnFrame() override;

  Show pending_ = nullptr;
};

}  // namespace eggfall
