#include "services/FacebookAnalytics.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/social/SocialNetwork.h"

namespace eggfall {

void FacebookAnalytics::ActivateApp() {
  SocialNetwork* social = services().social;
  social->ActivateApp();
  social->LogAppEvent("fb_mobile_activate_app");
}

void FacebookAnalytics::OnCreate() {
  SocialNetwork* social = services().social;
  if (!social)
    return;
  if (social->IsInitialized())
    ActivateApp();
  else
    social->Init(life_.Guard([this] { InitCallback(); }),
                 life_.Guard([this](bool shown) { OnHideUnity(shown); }));
}

void FacebookAnalytics::InitCallback() {
  if (services().social->IsInitialized())
    ActivateApp();
  else
    log().Info("Failed to Initialize the Facebook SDK");
}

void FacebookAnalytics::OnAppPause(bool pauseStatus) {
  SocialNetwork* social = services().social;
  if (pauseStatus || !social)
    return;
  if (social->IsInitialized())
    ActivateApp();
  else
    social->Init([social] { social->ActivateApp(); }, nullptr);
}

void FacebookAnalytics::OnHideUnity(bool isGameShown) {
  scene().SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

}  // namespace eggfall
