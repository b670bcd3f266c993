/*
 * Answers the game's sign-in, score and achievement calls from a local record and overlay screens.
 * Reports and show calls pass a gate that needs activation, then a signed-in player. Their
 * completions are queued with a success flag and run by a later Poll, so no callback runs inside
 * the call that asked. Authenticate's completions wait in a second list until a button on the
 * sign-in screen moves them to that queue. Initialisation must precede activation, which loads the
 * record and may restore the sign-in. Both ways of reporting stepped achievements meet in
 * SetSteps.
 */
#include "platform/gameservices/DesktopGameServices.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/ui/Overlay.h"

namespace eggfall {

// The handlers capture this and the record screens hold references to catalog_ and store_, so the
// object must stay at the address where it was built.
DesktopGameServices::DesktopGameServices(Log& log, GameServicesCatalog catalog,
                                         std::string recordPath)
    : log_(log),
      catalog_(std::move(catalog)),
      store_(log, std::move(recordPath)),
      leaderboard_(catalog_, store_),
      achievements_(catalog_, store_) {
  signIn_.onSignIn = [this](const std::string& name) {
    // Set before the session is stored: if storing fails, the player is still signed in for this
    // run and the callers still get true.
    signedIn_ = true;
    if (!store_.SetSession(name, true))
      Debug("The sign-in could not be kept for the next start");
    Debug("Signed in as " + store_.playerName());
    notices_.Post("Signed in to game services as " + store_.playerName());
    AnswerSignIn(true);
  };
  signIn_.onCancel = [this] {
    Debug("Sign-in cancelled by the player");
    AnswerSignIn(false);
  };
  signIn_.onKeep = [this] { AnswerSignIn(true); };
  // The name is passed on again with the false flag, since the next sign-in screen opens with it.
  // The record screens are hidden because they show the player who just left.
  signIn_.onSignOut = [this] {
    signedIn_ = false;
    store_.SetSession(store_.playerName(), false);
    leaderboard_.Hide();
    achievements_.Hide();
    Debug("Signed out");
    AnswerSignIn(false);
  };
}

void DesktopGameServices::AddScreensTo(OverlayStack& stack) {
  // The notices go under the screens: one shown while a screen is up
  // waits behind it instead of covering its controls.
  stack.Add(notices_);
  stack.Add(leaderboard_);
  stack.Add(achievements_);
  // Topmost: a sign-in asked for from another screen comes up over it.
  stack.Add(signIn_);
}

void DesktopGameServices::Debug(const std::string& text) {
  if (debugLog_)
    log_.Info("<Game Services> " + text);
}

void DesktopGameServices::Answer(Completion done, bool ok) {
  if (done)
    answers_.emplace_back(std::move(done), ok);
}

// Answer only queues, so no completion can add to signInWaiting_ while this loop walks it.
void DesktopGameServices::AnswerSignIn(bool ok) {
  for (Completion& done : signInWaiting_)
    Answer(std::move(done), ok);
  signInWaiting_.clear();
}

void DesktopGameServices::Poll() {
  store_.ReportWriteErrors();
  // A completion may call in again; its answer waits for the next poll.
  std::vector<std::pair<Completion, bool>> due;
  // Iterating answers_ itself would break when a completion queues another answer, as growing the
  // vector can invalidate the loop's iterators.
  due.swap(answers_);
  for (auto& [done, ok] : due)
    done(ok);
}

void DesktopGameServices::InitializeInstance(const GameServicesConfig&) {
  initialized_ = true;
}

void DesktopGameServices::Activate() {
  if (!initialized_) {
    log_.Warning("<Game Services> Activate called before the instance was initialised; ignored");
    return;
  }
  if (activated_)
    return;
  activated_ = true;
  store_.Load();
  Debug("Activated; record " + store_.path());
  // A returning player is signed in again, as the services do on a phone.
  if (store_.signedIn()) {
    signedIn_ = true;
    Debug("Signed in again as " + store_.playerName());
  }
}

// Moves from done only when it refuses, so on true the caller still owns the completion and must
// answer it. On false the caller just returns, or there would be two answers.
bool DesktopGameServices::Ready(const char* what, Completion& done) {
  if (!activated_) {
    log_.Warning(std::string("<Game Services> ") + what + " before activation; refused");
    Answer(std::move(done), false);
    return false;
  }
  if (!signedIn_) {
    Debug(std::string(what) + " refused: not signed in");
    Answer(std::move(done), false);
    return false;
  }
  return true;
}

void DesktopGameServices::Authenticate(Completion done) {
  if (!activated_) {
    log_.Warning("<Game Services> Authenticate before activation; refused");
    Answer(std::move(done), false);
    return;
  }
  if (signedIn_ && !signIn_.visible()) {
    // Asked again while signed in: the account screen, answered true unless
    // the player signs out there.
    signInWaiting_.push_back(std::move(done));
    signIn_.Open(store_.playerName(), true);
    return;
  }
  signInWaiting_.push_back(std::move(done));
  // With the screen already up, the completion only joins those waiting. Opening again would
  // overwrite the name being typed.
  if (!signIn_.visible()) {
    Debug("Showing the sign-in screen");
    signIn_.Open(store_.playerName(), false);
  }
}

void DesktopGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                      Completion done) {
  if (!Ready("ReportScore", done))
    return;
  if (!catalog_.FindLeaderboard(leaderboardId)) {
    Debug("ReportScore refused: unknown leaderboard '" + leaderboardId + "'");
    Answer(std::move(done), false);
    return;
  }
  const bool kept = store_.SubmitScore(leaderboardId, score);
  Debug("Score " + std::to_string(score) + " reported to " + leaderboardId + " (best " +
        std::to_string(store_.BestScore(leaderboardId).value_or(score)) + ")");
  Answer(std::move(done), kept);
}

void DesktopGameServices::ReportProgress(const std::string& achievementId, double progress,
                                         Completion done) {
  if (!Ready("ReportProgress", done))
    return;
  const AchievementDefinition* def = catalog_.FindAchievement(achievementId);
  // NaN must stop here: NaN < 100.0 is false, so it would unlock an ordinary achievement, and for
  // a stepped one it would reach the cast to int, which is undefined.
  if (!def || !std::isfinite(progress)) {
    Debug("ReportProgress refused: unknown achievement '" + achievementId + "' or bad progress");
    Answer(std::move(done), false);
    return;
  }
  if (def->totalSteps > 0) {
    // Rounds down, so the last step needs the full 100: of 8 steps, 30 per cent is 2.4 and gives
    // 2, and 99.9 gives 7.
    const double clamped = std::clamp(progress, 0.0, 100.0);
    SetSteps(*def, static_cast<int>(std::floor(clamped / 100.0 * def->totalSteps)),
             std::move(done));
    return;
  }
  if (progress < 100.0) {
    // An ordinary achievement has no partial state.
    Answer(std::move(done), true);
    return;
  }
  AchievementRecord record = store_.Achievement(achievementId);
  // Taken before the flag is set, so a repeated report is stored and answered again but posts no
  // second notice.
  const bool first = !record.unlocked;
  record.unlocked = true;
  const bool kept = store_.SetAchievement(achievementId, record);
  Debug("Achievement " + achievementId + (first ? " unlocked" : " already unlocked"));
  if (first)
    Unlocked(*def);
  Answer(std::move(done), kept);
}

void DesktopGameServices::IncrementAchievement(const std::string& achievementId, int steps,
                                               Completion done) {
  if (!Ready("IncrementAchievement", done))
    return;
  const AchievementDefinition* def = catalog_.FindAchievement(achievementId);
  if (!def || def->totalSteps <= 0 || steps <= 0) {
    Debug("IncrementAchievement refused: '" + achievementId +
          "' is not an incremental achievement or the step count is not positive");
    Answer(std::move(done), false);
    return;
  }
  const int now = store_.Achievement(achievementId).steps;
  const int total = def->totalSteps;
  // Compares with the steps left instead of adding first, so a huge step count cannot overflow. At
  // 7 of 10, 2 more gives 9 and 3 or more gives 10.
  SetSteps(*def, steps >= total - now ? total : now + steps, std::move(done));
}

void DesktopGameServices::SetSteps(const AchievementDefinition& def, int steps, Completion done) {
  AchievementRecord record = store_.Achievement(def.id);
  // Progress never goes back.
  record.steps = std::clamp(std::max(record.steps, steps), 0, def.totalSteps);
  const bool first = !record.unlocked && record.steps >= def.totalSteps;
  // Once unlocked stays unlocked, even if the catalog later asks for more steps than the record
  // holds.
  record.unlocked = record.unlocked || record.steps >= def.totalSteps;
  const bool kept = store_.SetAchievement(def.id, record);
  Debug("Achievement " + def.id + " at " + std::to_string(record.steps) + "/" +
        std::to_string(def.totalSteps) + (first ? ", unlocked" : ""));
  if (first)
    Unlocked(def);
  Answer(std::move(done), kept);
}

void DesktopGameServices::Unlocked(const AchievementDefinition& def) {
  notices_.Post("Achievement unlocked: " + def.name);
}

void DesktopGameServices::ShowLeaderboardUI() {
  // Ready needs a completion to refuse. Answer drops an empty one, so a refusal here is only
  // logged.
  Completion none;
  if (!Ready("ShowLeaderboardUI", none))
    return;
  achievements_.Hide();
  leaderboard_.Open();
}

void DesktopGameServices::ShowAchievementsUI() {
  Completion none;
  if (!Ready("ShowAchievementsUI", none))
    return;
  leaderboard_.Hide();
  achievements_.Open();
}

}  // namespace eggfall
