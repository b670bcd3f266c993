#include "services/AdManager.h"

#include "platform/core/Scene.h"

namespace eggfall {

AdManager* AdManager::Instance = nullptr;

void AdManager::OnCreate() {
  if (Instance == nullptr) {
    Instance = this;
  } else if (Instance != this) {
    scene().Destroy(gameObject());
  }
}

void AdManager::OnDestroyed() {
  if (Instance == this)
    Instance = nullptr;
}

void AdManager::ShowInterstitialAd(int showChance) {
  (void)showChance;
  // Without an ads network no interstitial is ever loaded, so there is
  // nothing to show whatever the draw.
  if (!interstitialLoaded())
    return;
}

}  // namespace eggfall
