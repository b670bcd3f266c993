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
  if (!isGameShown) {
    // Only the first cover remembers: a second screen over the first must
    // not make its 0 the scale to go back to.
    if (!scaleBeforeCover_)
      scaleBeforeCover_ = scene().timeScale();
    scene().SetTimeScale(0);
    return;
  }
  // Uncovering gives back what was in force, so a paused game stays still
  // behind its pause screen. Without a cover of ours to go back from (this
  // reporter came after it), the game runs on.
  scene().SetTimeScale(scaleBeforeCover_.value_or(1.0f));
  scaleBeforeCover_.reset();
}

}  // namespace eggfall
