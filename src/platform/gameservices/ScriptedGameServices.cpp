/*
 * Plays the game services in memory: calls are recorded, and those that take a completion queue an
 * answer that Poll delivers later. Whether an answer is a success is decided when the call is
 * made, but its effect on the kept state waits for delivery. For reports to succeed,
 * InitializeInstance must come before Activate, and the player must be signed in, either by an
 * Authenticate whose answer has been delivered or through SetSignedIn.
 */
#include "platform/gameservices/ScriptedGameServices.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace eggfall {

namespace {
ScriptedGameServices::Call CallOf(std::string op, std::string id = {}) {
  ScriptedGameServices::Call c;
  c.op = std::move(op);
  c.id = std::move(id);
  return c;
}
}  // namespace

void ScriptedGameServices::Debug(const std::string& text) {
  if (debugLog_ && log_)
    log_->Info("<Game Services> " + text);
}

// Copies the delay now, so changing answerDelayPolls later affects only later calls. Even with no
// delay the completion never runs inside the call that asked for it.
void ScriptedGameServices::Answer(Completion done, bool ok, std::function<void()> effect) {
  pending_.push_back({std::move(done), ok, answerDelayPolls, std::move(effect)});
}

// While answers are held the countdown stands still too, since this returns before touching it.
void ScriptedGameServices::Poll() {
  if (holdAnswers)
    return;
  // Due answers are moved out before any is run, because a completion may make a new call, and
  // that appends to pending_ and could invalidate the iterators. Such a new call waits for a later
  // poll.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Tests before decrementing: a delay of 2 is seen as 2, 1, 0, so the answer comes on the third
    // poll.
    if (it->pollsLeft-- <= 0) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // The effect goes first so that a completion already sees the new state, for example
  // IsAuthenticated after a sign-in.
  for (Pending& p : due) {
    if (p.effect)
      p.effect();
    if (p.done)
      p.done(p.ok);
  }
}

// Zeroes the countdowns so one poll delivers everything queued. The hold is put back afterwards,
// so calls made by those completions are held again if it was set.
void ScriptedGameServices::ReleaseAnswers() {
  const bool held = holdAnswers;
  holdAnswers = false;
  for (Pending& p : pending_)
    p.pollsLeft = 0;
  Poll();
  holdAnswers = held;
}

int ScriptedGameServices::Count(const std::string& op) const {
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.op == op; }));
}

// Also true when nothing has been recorded at all.
bool ScriptedGameServices::NothingCalledBut(const std::vector<std::string>& ops) const {
  return std::all_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return std::find(ops.begin(), ops.end(), c.op) != ops.end();
  });
}

// Returns 0 for a leaderboard without a score, the same as for a best of 0.
std::int64_t ScriptedGameServices::BestScore(const std::string& leaderboardId) const {
  for (const auto& [id, best] : best_)
    if (id == leaderboardId)
      return best;
  return 0;
}

bool ScriptedGameServices::IsUnlocked(const std::string& achievementId) const {
  return std::find(unlocked_.begin(), unlocked_.end(), achievementId) != unlocked_.end();
}

int ScriptedGameServices::Steps(const std::string& achievementId) const {
  for (const auto& [id, steps] : steps_)
    if (id == achievementId)
      return steps;
  return 0;
}

void ScriptedGameServices::InitializeInstance(const GameServicesConfig&) {
  calls_.push_back(CallOf("InitializeInstance"));
  initialized_ = true;
}

void ScriptedGameServices::SetDebugLogging(bool on) {
  Call c = CallOf("SetDebugLogging");
  c.debugLogging = on;
  calls_.push_back(c);
  debugLog_ = on;
}

// Recorded even when ignored. Calling it before InitializeInstance leaves the client inactive, and
// sign-ins and reports then answer false.
void ScriptedGameServices::Activate() {
  calls_.push_back(CallOf("Activate"));
  activated_ = initialized_;
  if (!activated_ && log_)
    log_->Warning("<Game Services> Activate called before the instance was initialised; ignored");
}

// Without activation the answer is false even for a signed-in player; once signed in it is true
// whatever signInOutcome says. The outcome is read here, not when the answer is delivered.
void ScriptedGameServices::Authenticate(Completion done) {
  calls_.push_back(CallOf("Authenticate"));
  if (!activated_) {
    Answer(std::move(done), false);
    return;
  }
  if (signedIn_) {
    Answer(std::move(done), true);
    return;
  }
  switch (signInOutcome) {
    case SignInOutcome::SUCCEED:
      Answer(std::move(done), true, [this] {
        signedIn_ = true;
        Debug("Signed in");
      });
      break;
    case SignInOutcome::FAIL:
      Answer(std::move(done), false, [this] { Debug("Sign-in failed: service unavailable"); });
      break;
    case SignInOutcome::CANCEL:
      Answer(std::move(done), false, [this] { Debug("Sign-in cancelled by the player"); });
      break;
  }
}

void ScriptedGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                       Completion done) {
  Call c = CallOf("ReportScore", leaderboardId);
  c.score = score;
  calls_.push_back(c);
  // Fixed at call time: a report made while the sign-in answer is still pending fails, even if
  // that answer is delivered first.
  const bool ok = activated_ && signedIn_ && !failReports;
  Answer(std::move(done), ok, [this, ok, score, leaderboardId] {
    if (!ok) {
      Debug("Score report failed");
      return;
    }
    auto it = std::find_if(best_.begin(), best_.end(),
                           [&](const auto& b) { return b.first == leaderboardId; });
    if (it == best_.end())
      best_.emplace_back(leaderboardId, score);
    else
      it->second = std::max(it->second, score);
  });
}

void ScriptedGameServices::ReportProgress(const std::string& achievementId, double progress,
                                          Completion done) {
  Call c = CallOf("ReportProgress", achievementId);
  c.progress = progress;
  calls_.push_back(c);
  const bool ok = activated_ && signedIn_ && !failReports;
  Answer(std::move(done), ok, [this, ok, progress, achievementId] {
    if (!ok) {
      Debug("Achievement report failed");
      return;
    }
    // Progress of 50 is answered with true but leaves nothing behind; only 100 or more unlocks,
    // and a repeat adds no second entry.
    if (progress >= 100.0 && !IsUnlocked(achievementId))
      unlocked_.push_back(achievementId);
  });
}

void ScriptedGameServices::IncrementAchievement(const std::string& achievementId, int steps,
                                                Completion done) {
  Call c = CallOf("IncrementAchievement", achievementId);
  c.steps = steps;
  calls_.push_back(c);
  // Zero or negative steps are answered with false, so a kept total can only grow: 3 and then 4
  // make 7.
  const bool ok = activated_ && signedIn_ && !failReports && steps > 0;
  Answer(std::move(done), ok, [this, ok, steps, achievementId] {
    if (!ok)
      return;
    auto it = std::find_if(steps_.begin(), steps_.end(),
                           [&](const auto& s) { return s.first == achievementId; });
    if (it == steps_.end())
      steps_.emplace_back(achievementId, steps);
    else
      it->second += steps;
  });
}

// Only recorded, with no answer queued and no check for activation or sign-in.
void ScriptedGameServices::ShowLeaderboardUI() {
  calls_.push_back(CallOf("ShowLeaderboardUI"));
}

void ScriptedGameServices::ShowAchievementsUI() {
  calls_.push_back(CallOf("ShowAchievementsUI"));
}

}  // namespace eggfall
