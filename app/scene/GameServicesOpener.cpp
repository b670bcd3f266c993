/*
 * Keeps at most one postponed screen: a signed-out press stores it and starts the sign-in, then
 * OnFrame polls until the player is signed in and opens it.
 */
#include "scene/GameServicesOpener.h"

#include "game/GameManager.h"
#include "services/PlayService.h"

namespace eggfall {

namespace {
void ShowNow(GameServicesOpener::Show show) {
  if (GameManager::Instance)
    (GameManager::Instance->*show)();
}
}  // namespace

void GameServicesOpener::Open(Show show) {
  pending_ = nullptr;
  if (PlayService::IsSignedIn()) {
    ShowNow(show);
    return;
  }
  if (!PlayService::Instance)
    return;
  pending_ = show;
  PlayService::Instance->SignIn();
}

void GameServicesOpener::SignIn() {
  pending_ = nullptr;
  if (PlayService::Instance)
    PlayService::Instance->SignIn();
}

void GameServicesOpener::OnFrame() {
  if (pending_ && PlayService::IsSignedIn()) {
    const Show show = pending_;
    // Cleared before the call, so a wish stored while the screen opens is not wiped afterwards.
    pending_ = nullptr;
    ShowNow(show);
  }
}

}  // namespace eggfall
