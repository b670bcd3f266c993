#include "services/BannerWhileShown.h"

#include "services/AdManager.h"

namespace eggfall {

void BannerWhileShown::OnEnable() {
  // Before the first frame the ads have not made their banner yet; the
  // first frame shows it (the ads' own first frame runs before ours).
  if (firstFrameDone_ && AdManager::Instance)
    AdManager::Instance->ShowBannerAd();
}

void BannerWhileShown::OnFirstFrame() {
  firstFrameDone_ = true;
  if (AdManager::Instance)
    AdManager::Instance->ShowBannerAd();
}

void BannerWhileShown::OnDisable() {
  if (AdManager::Instance)
    AdManager::Instance->HideBannerAd();
}

}  // namespace eggfall
