/*
 * Copies the game-services ids from the settings into the static members and, when given a log,
 * checks each for form and for repeats. The checks only warn and do not alter what is stored.
 */
#include "services/GPGSIds.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace eggfall {

namespace {
// Accepts 1 to 64 characters: "Ab_9" passes, "a-b" does not. The unsigned char parameter matters
// because isalnum is undefined for negative values.
bool LooksIssued(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_';
  });
}
}  // namespace

void GPGSIds::Load(const Settings& settings, Log* log) {
  // The rows hold references, so assigning to row.id writes the static member itself.
  const struct {
    const char* key;
    const std::string& value;
    std::string& id;
  } table[] = {
      {"games_leaderboard_high_score", settings.gamesLeaderboardHighScore, leaderboard_high_score},
      {"games_achievement_ordinary_egg", settings.gamesAchievementOrdinaryEgg,
       achievement_ordinary_egg},
      {"games_achievement_nonordinary_egg", settings.gamesAchievementNonordinaryEgg,
       achievement_nonordinary_egg},
      {"games_achievement_pinky_egg", settings.gamesAchievementPinkyEgg, achievement_pinky_egg},
      {"games_achievement_purpy_egg", settings.gamesAchievementPurpyEgg, achievement_purpy_egg},
      {"games_achievement_goldy_egg", settings.gamesAchievementGoldyEgg, achievement_goldy_egg},
      {"games_achievement_mother_of_eggs", settings.gamesAchievementMotherOfEggs,
       achievement_mother_of_eggs},
  };
  for (const auto& row : table) {
    row.id = row.value;
    if (!log)
      continue;
    if (!LooksIssued(row.value))
      log->Warning(std::string("Setting ") + row.key +
                   " is not a game-services id (letters, digits and underscores): '" + row.value +
                   "'");
    // Two items under one id would be reported as one.
    for (const auto& earlier : table) {
      // Stopping at the row itself compares it with earlier rows only, so each equal pair is
      // reported once; empty values are not compared.
      if (&earlier == &row)
        break;
      if (!row.value.empty() && earlier.value == row.value)
        log->Warning(std::string("Settings ") + earlier.key + " and " + row.key +
                     " hold the same game-services id '" + row.value + "'");
    }
  }
}

}  // namespace eggfall
