#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gameservices/GameServicesCatalog.h"
#include "platform/gameservices/GameServicesClient.h"
#include "platform/gameservices/GameServicesScreens.h"
#include "platform/gameservices/GameServicesStore.h"
#include "platform/ui/ToastOverlay.h"

namespace eggfall {

class Log;
class OverlayStack;

/// The desktop's game services: a local player who signs in on a small
/// screen of ours, scores and achievements kept in a file in the data
/// folder (see `GameServicesStore`), and the services' own leaderboard and
/// achievements screens, all drawn over the game as overlays. Only the ids
/// of its catalog are accepted, as the real services accept only what their
/// console defines.
///
/// A player who signed in stays signed in across starts until they sign
/// out on the account screen (the sign-in button, signed in).
///
/// Answers come one poll after the call (or when the player answers the
/// sign-in screen). Debug logging writes "<Game Services> " entries to the
/// game's log; problems with the record file are logged either way.
class DesktopGameServices final : public GameServicesClient {
 public:
  DesktopGameServices(Log& log, GameServicesCatalog catalog, std::string recordPath);

  /// Puts the three screens and the notices on the app's overlay stack.
  void AddScreensTo(OverlayStack& stack);

  void InitializeInstance(const GameServicesConfig& config) override;
  void SetDebugLogging(bool on) override { debugLog_ = on; }
  void Activate() override;
  void Authenticate(Completion done) override;
  bool IsAuthenticated() const override { return signedIn_; }
  void ReportScore(std::int64_t score, const std::string& leaderboardId, Completion done) override;
  void ReportProgress(const std::string& achievementId, double progress, Completion done) override;
  void IncrementAchievement(const std::string& achievementId, int steps, Completion done) override;
  void ShowLeaderboardUI() override;
  void ShowAchievementsUI() override;
  void Poll() override;

  GameServicesSignInScreen& signInScreen() { return signIn_; }
  GameServicesLeaderboardScreen& leaderboardScreen() { return leaderboard_; }
  GameServicesAchievementsScreen& achievementsScreen() { return achievements_; }
  /// The services' own notices: a sign-in and an achievement unlocked.
  ToastOverlay& notices() { return notices_; }
  const GameServicesStore& store() const { return store_; }
  const GameServicesCatalog& catalog() const { return catalog_; }

 private:
  void Answer(Completion done, bool ok);
  void AnswerSignIn(bool ok);
  // True when a call may go ahead; otherwise answers false and logs why.
  bool Ready(const char* what, Completion& done);
  void Debug(const std::string& text);
  void SetSteps(const AchievementDefinition& def, int steps, Completion done);
  void Unlocked(const AchievementDefinition& def);

  Log& log_;
  GameServicesCatalog catalog_;
  GameServicesStore store_;
  GameServicesSignInScreen signIn_;
  GameServicesLeaderboardScreen leaderboard_;
  GameServicesAchievementsScreen achievements_;
  ToastOverlay notices_;

  bool initialized_ = false;
  bool activated_ = false;
  bool debugLog_ = false;
  bool signedIn_ = false;
  std::vector<Completion> signInWaiting_;
  std::vector<std::pair<Completion, bool>> answers_;
};

}  // namespace eggfall
