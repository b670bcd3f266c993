#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gameservices/GameServicesClient.h"

namespace eggfall {

class Log;

/// A game-services client for tests: every call is recorded, and the test
/// scripts how sign-in goes (succeeds, fails, is cancelled), whether reports
/// fail, and how slow answers are (held for a number of polls, or until the
/// test releases them). Scores and unlocks that succeed are kept, as the
/// services would keep them.
class ScriptedGameServices final : public GameServicesClient {
 public:
  enum class SignInOutcome { SUCCEED, FAIL, CANCEL };

  struct Call {
    std::string op;  // "InitializeInstance", "Authenticate", "ReportScore", ...
    std::string id;
    std::int64_t score = 0;
    double progress = 0;
    int steps = 0;
    bool debugLogging = false;
  };

  // ---- the script ----
  SignInOutcome signInOutcome = SignInOutcome::SUCCEED;
  /// Reports (score, progress, increment) answer false and keep nothing.
  bool failReports = false;
  /// Answers come after this many polls (0: at the next poll).
  int answerDelayPolls = 0;
  /// While set, answers wait for `ReleaseAnswers` whatever the delay.
  bool holdAnswers = false;

  /// With a log, the debug-logging switch writes "<Game Services> " entries.
  explicit ScriptedGameServices(Log* log = nullptr) : log_(log) {}

  /// Signs the player in or out directly, as if an earlier sign-in had
  /// gone that way.
  void SetSignedIn(bool signedIn) { signedIn_ = signedIn; }
  void ReleaseAnswers();

  const std::vector<Call>& calls() const { return calls_; }
  /// How many recorded calls had the operation `op`.
  int Count(const std::string& op) const;
  /// True when every recorded call is one of `ops` (the is-authenticated
  /// query and polls are not recorded).
  bool NothingCalledBut(const std::vector<std::string>& ops) const;
  int pendingAnswers() const { return static_cast<int>(pending_.size()); }

  /// What succeeded, as the services keep it.
  std::int64_t BestScore(const std::string& leaderboardId) const;
  bool IsUnlocked(const std::string& achievementId) const;
  int Steps(const std::string& achievementId) const;
  int screensShown() const { return Count("ShowLeaderboardUI") + Count("ShowAchievementsUI"); }

  void InitializeInstance(const GameServicesConfig& config) override;
  void SetDebugLogging(bool on) override;
  void Activate() override;
  void Authenticate(Completion done) override;
  bool IsAuthenticated() const override { return signedIn_; }
  void ReportScore(std::int64_t score, const std::string& leaderboardId, Completion done) override;
  void ReportProgress(const std::string& achievementId, double progress, Completion done) override;
  void IncrementAchievement(const std::string& achievementId, int steps, Completion done) override;
  void ShowLeaderboardUI() override;
  void ShowAchievementsUI() override;
  void Poll() override;

 private:
  struct Pending {
    Completion done;
    bool ok;
    int pollsLeft;
    // Run when answered, before the completion (a sign-in's outcome).
    std::function<void()> effect;
  };
  void Answer(Completion done, bool ok, std::function<void()> effect = {});
  void Debug(const std::string& text);

  Log* log_;
  bool initialized_ = false;
  bool activated_ = false;
  bool debugLog_ = false;
  bool signedIn_ = false;
  std::vector<Call> calls_;
  std::vector<Pending> pending_;
  std::vector<std::pair<std::string, std::int64_t>> best_;
  std::vector<std::pair<std::string, int>> steps_;
  std::vector<std::string> unlocked_;
};

}  // namespace eggfall
