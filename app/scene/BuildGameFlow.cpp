// The game flow: the save component, the game manager and the platform
// services' managers. The save component comes first in the whole scene so
// the record is loaded before any other component reads it (the guest
// identifier is made at the identity component's creation, right after the
// game manager's).
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "notifications/NotificationManager.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/storage/Settings.h"
#include "scene/SceneRefs.h"
#include "server/RunProofClient.h"
#include "server/ServerManager.h"
#include "services/AdManager.h"
#include "services/FacebookAnalytics.h"
#include "services/FacebookManager.h"
#include "services/PlayService.h"

namespace eggfall {

namespace {
bool IsTestDeviceId(const std::string& id) {
  if (id.size() != 32)
    return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
      return false;
  return true;
}

// All three kinds are kept loaded; the units and the test device are build
// values from the settings file. The banner sits at the bottom, clear of
// the main screen's controls.
void ConfigureAds(AdManager& ads, const Settings* settings, Log& log) {
  ads.rewarded = true;
  ads.interstitial = true;
  ads.banner = true;
  ads.adPosition = AdPosition::Bottom;
  if (!settings)
    return;
  ads.rewardedAdID = settings->adRewardedUnit;
  ads.interstitialID = settings->adInterstitialUnit;
  ads.bannerID = settings->adBannerUnit;
  if (IsTestDeviceId(settings->adTestDeviceId))
    ads.testDeviceIds = {settings->adTestDeviceId};
  else if (!settings->adTestDeviceId.empty())
    log.Warning("ad_test_device_id is not 32 upper-case hexadecimal digits; no test device is set");
}
}  // namespace

void BuildGameFlow(Scene& scene, SceneRefs& refs) {
  auto& save = scene.CreateObject("SaveManager").AddComponent<SaveManager>();
  save.isActive = true;
  save.gameData = refs.gameData;
  refs.saveManager = &save;

  auto& game = scene.CreateObject("GameManager").AddComponent<GameManager>();
  game.gameData = refs.gameData;
  refs.gameManager = &game;

  scene.CreateObject("FacebookManager").AddComponent<FacebookManager>();
  scene.CreateObject("FacebookAnalytics").AddComponent<FacebookAnalytics>();
  auto& server = scene.CreateObject("ServerManager").AddComponent<ServerManager>();
  server.gameData = refs.gameData;
  if (const Settings* settings = scene.services().settings) {
    server.serverUrl = settings->serverUrl;
    server.gameIdOnServer = settings->serverKey;
  }
  refs.serverManager = &server;
  scene.CreateObject("RunProofClient").AddComponent<RunProofClient>();
  auto& ads = scene.CreateObject("AdManager").AddComponent<AdManager>();
  ConfigureAds(ads, scene.services().settings, scene.log());
  scene.CreateObject("PlayService").AddComponent<PlayService>();
  scene.CreateObject("NotificationManager").AddComponent<NotificationManager>();
}

}  // namespace eggfall
