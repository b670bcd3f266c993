#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/gameservices/BackgroundFileWriter.h"

namespace eggfall {

class Log;

/// What the services remember of one achievement.
struct AchievementRecord {
  bool unlocked = false;
  int steps = 0;
};

/// The desktop stand-in's record of the local player: the name they signed
/// in with and whether they still are, the best score reported to each leaderboard and the state of
/// each achievement, kept in one JSON file in the data folder.
///
/// Every change is written at once and atomically (old or new file, never a
/// mix), on a writer thread so that no frame waits for the disk; a failed
/// write is logged at the next `ReportWriteErrors` and the change stays in
/// memory for the next write. A file that cannot be read as a whole is logged, copied aside as
/// "<file>.corrupt-N" and the store starts empty; a file with some bad
/// entries is logged, copied aside the same way, and keeps every good entry.
/// Entries for ids the current catalog does not know are kept as they are.
class GameServicesStore {
 public:
  /// Bounds on what a file may hold, so a damaged or hostile file cannot
  /// exhaust memory.
  static constexpr std::size_t kMaxFileBytes = 1u << 20;
  static constexpr std::size_t kMaxEntries = 256;
  static constexpr std::size_t kMaxIdLength = 64;
  static constexpr std::size_t kMaxNameLength = 24;

  GameServicesStore(Log& log, std::string path);

  /// Reads the file (a missing file is an empty store).
  void Load();

  const std::string& path() const { return path_; }
  const std::string& playerName() const { return playerName_; }
  /// Whether the player was signed in when the app last stopped; the
  /// services sign a returning player in again without asking.
  bool signedIn() const { return signedIn_; }
  const std::map<std::string, std::int64_t>& bestScores() const { return bestScores_; }
  const std::map<std::string, AchievementRecord>& achievements() const { return achievements_; }
  std::optional<std::int64_t> BestScore(const std::string& leaderboardId) const;
  AchievementRecord Achievement(const std::string& achievementId) const;

  /// Each returns false when the change is refused (a bad id, the record
  /// full, or a damaged file that could not be set aside and so is never
  /// overwritten); the change is then kept in memory only.
  bool SetSession(const std::string& name, bool signedIn);
  /// Keeps the higher of the stored best and `score`; writes only on a rise.
  bool SubmitScore(const std::string& leaderboardId, std::int64_t score);
  /// Writes only when something changed.
  bool SetAchievement(const std::string& achievementId, const AchievementRecord& record);

  /// A name made safe to keep and show: control characters dropped,
  /// surrounding blanks trimmed, cut to `kMaxNameLength` characters.
  static std::string CleanName(const std::string& name);

  /// Logs the writes that failed since the last call. Main thread.
  void ReportWriteErrors();
  /// Waits for the writes asked for so far.
  void Flush() { writer_.Flush(); }

 private:
  bool Save();
  std::string CorruptCopyPath() const;
  void KeepCorruptCopy(const std::string& bytes);

  Log& log_;
  std::string path_;
  // Set when a damaged file could not be set aside: it is never overwritten.
  bool keepOff_ = false;
  std::string playerName_;
  bool signedIn_ = false;
  std::map<std::string, std::int64_t> bestScores_;
  std::map<std::string, AchievementRecord> achievements_;
  // Last, so it finishes its writes before anything else goes.
  BackgroundFileWriter writer_;
};

}  // namespace eggfall
