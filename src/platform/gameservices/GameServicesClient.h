#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/SceneSystem.h"

namespace eggfall {

/// The client configuration the game builds before initialising the SDK.
/// The game asks for nothing beyond the defaults; the type exists so a phone
/// binding has somewhere to put what its SDK wants.
struct GameServicesConfig {};

/// The game-services SDK, as the game uses it: activation, sign-in of the
/// local player, score and achievement reports, and the services' own
/// leaderboard and achievements screens. A phone port binds the real SDK
/// behind it; the desktop has a stand-in of ours (`DesktopGameServices`) and
/// tests a scriptable double (`ScriptedGameServices`).
///
/// Contracts:
/// - `InitializeInstance` must precede `Activate`; every other call before
///   activation fails (its completion gets false).
/// - Every call returns at once. Completions run later on the main thread,
///   from `Poll`, never inside the call that started them; each completion
///   runs exactly once. An empty completion is allowed.
/// - The signed-in state is the SDK's: `IsAuthenticated` is the only truth.
/// - Nothing throws; failures arrive as a false success flag and, with the
///   debug-logging switch on, as entries in the game's log.
class GameServicesClient {
 public:
  using Completion = std::function<void(bool success)>;

  virtual ~GameServicesClient() = default;

  virtual void InitializeInstance(const GameServicesConfig& config) = 0;
  /// With it on, the SDK writes its own diagnostic entries to the game's log.
  virtual void SetDebugLogging(bool on) = 0;
  /// Makes the SDK the provider behind the calls below.
  virtual void Activate() = 0;

  /// Asks the local player to sign in (the SDK may show its own screen).
  /// Already signed in, it answers true at once.
  virtual void Authenticate(Completion done) = 0;
  virtual bool IsAuthenticated() const = 0;

  /// Reports a score to a leaderboard; the services keep the best.
  virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                           Completion done) = 0;
  /// Reports progress in per cent; 100 unlocks the achievement.
  virtual void ReportProgress(const std::string& achievementId, double progress,
                              Completion done) = 0;
  /// Adds steps to an incremental achievement.
  virtual void IncrementAchievement(const std::string& achievementId, int steps,
                                    Completion done) = 0;

  /// The services' own screens, drawn over the game.
  virtual void ShowLeaderboardUI() = 0;
  virtual void ShowAchievementsUI() = 0;

  /// Runs the completions whose answers are in. Once per frame, main thread.
  virtual void Poll() = 0;
};

/// The scene system that polls a game-services client once per frame.
class GameServicesSystem final : public SceneSystem {
 public:
  explicit GameServicesSystem(GameServicesClient& client) : client_(client) {}
  void Step(Scene&) override { client_.Poll(); }

 private:
  GameServicesClient& client_;
};

}  // namespace eggfall
