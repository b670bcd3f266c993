/*
 * Ties the scene's live instance to the game-services SDK and passes scores and achievements on to
 * it. Creation claims the singleton and loads the identifiers, the first frame activates the SDK
 * and publishes it in `client_`, and destruction withdraws it. The static operations rely on
 * `IsSignedIn`, which is false without a client, so they need no instance and do nothing before
 * activation or after the scene has gone.
 */
#include "services/PlayService.h"

#include <cstdint>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/gameservices/GameServicesClient.h"
#include "services/GPGSIds.h"

namespace eggfall {

thread_local GameServicesClient* PlayService::client_ = nullptr;
thread_local std::set<std::string> PlayService::unlocked_;

void PlayService::OnCreate() {
  // The claim comes first: a copy that does not become the instance leaves the identifiers alone.
  if (ClaimInstance() && services().settings)
    GPGSIds::Load(*services().settings, services().log);
}

void PlayService::OnFirstFrame() {
  GameServicesClient* sdk = services().gameServices;
  // A copy that is not the live instance must not activate the SDK a second time.
  if (Instance != this || !sdk)
    return;
  const GameServicesConfig config;
  sdk->InitializeInstance(config);
  sdk->SetDebugLogging(true);
  sdk->Activate();
  // Published only after `Activate`, so no static operation can reach an SDK that is still being
  // set up.
  client_ = sdk;
  unlocked_.clear();
}

void PlayService::OnDestroyed() {
  // The shared state is cleared only when the live instance goes; a discarded copy leaves it to
  // the one still running.
  if (ReleaseInstance()) {
    client_ = nullptr;
    unlocked_.clear();
  }
}

void PlayService::SignIn() {
  if (client_)
    client_->Authenticate([](bool) {});
}

bool PlayService::IsSignedIn() {
  return client_ && client_->IsAuthenticated();
}

void PlayService::AddScoreToLeaderboard() {
  if (!IsSignedIn())
    return;
  const GameManager* gm = GameManager::Instance;
  if (!gm || !gm->gameData)
    return;
  client_->ReportScore(static_cast<std::int64_t>(gm->gameData->highscore),
                       GPGSIds::leaderboard_high_score, [](bool) {});
}

void PlayService::UnlockAchievement(const std::string& id) {
  if (!IsSignedIn())
    return;
  client_->ReportProgress(id, 100.0, [](bool) {});
}

void PlayService::UnlockAchievementOnce(const std::string& id) {
  if (!IsSignedIn()) {
    // Another player may sign in next: theirs are reported afresh.
    unlocked_.clear();
    return;
  }
  // `insert` reports true only for an id not yet in the set, so three calls with one id while
  // signed in make one report.
  if (unlocked_.insert(id).second)
    UnlockAchievement(id);
}

void PlayService::IncrementAchievement(const std::string& id, int stepsToIncrement) {
  if (!IsSignedIn())
    return;
  client_->IncrementAchievement(id, stepsToIncrement, [](bool) {});
}

void PlayService::ShowLeaderboardUI() {
  if (!IsSignedIn())
    return;
  client_->ShowLeaderboardUI();
}

void PlayService::ShowAchievementsUI() {
  if (!IsSignedIn())
    return;
  client_->ShowAchievementsUI();
}

}  // namespace eggfall
