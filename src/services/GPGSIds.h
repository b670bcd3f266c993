#pragma once

namespace eggfall {

/// The identifiers of the game-services leaderboard and achievements. They
/// are issued by the game-services console for the published build; until
/// then they stay empty and the reports they would address are not made.
struct GPGSIds {
  static constexpr const char* leaderboard_high_score = "";
  static constexpr const char* achievement_ordinary_egg = "";
  static constexpr const char* achievement_nonordinary_egg = "";
  static constexpr const char* achievement_pinky_egg = "";
  static constexpr const char* achievement_purpy_egg = "";
  static constexpr const char* achievement_goldy_egg = "";
  static constexpr const char* achievement_mother_of_eggs = "";
};

}  // namespace eggfall
