#pragma once

#include <string>

namespace eggfall {

class Log;
class Settings;

/// The identifiers of the game-services leaderboard and achievements, as the
/// game-services console issued them. They are build settings (the
/// "games_*" keys of the settings file), read once when the game services
/// start, and constant afterwards; until then they are empty and nothing is
/// reported under them.
struct GPGSIds {
  static inline thread_local std::string leaderboard_high_score;
  static inline thread_local std::string achievement_ordinary_egg;
  static inline thread_local std::string achievement_nonordinary_egg;
  static inline thread_local std::string achievement_pinky_egg;
  static inline thread_local std::string achievement_purpy_egg;
  static inline thread_local std::string achievement_goldy_egg;
  static inline thread_local std::string achievement_mother_of_eggs;

  /// Takes the identifiers from the settings. An identifier the console
  /// could not have issued (empty, or not letters, digits and underscores)
  /// is logged as a warning, and so is an id given to two items; they are
  /// still used as given.
  static void Load(const Settings& settings, Log* log);
};

}  // namespace eggfall
