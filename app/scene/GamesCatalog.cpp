/*
 * Joins the ids read from the settings with the names, descriptions and icon names fixed here, and
 * returns the catalogue by value.
 */
#include "scene/GamesCatalog.h"

#include "platform/storage/Settings.h"

namespace eggfall {

GameServicesCatalog GamesCatalog(const Settings& s) {
  GameServicesCatalog catalog;
  catalog.leaderboards = {{s.gamesLeaderboardHighScore, "High Score"}};
  // The score limits appear here only as description text: editing "Reach a score of 500" changes
  // the wording and sets no number in the catalogue.
  catalog.achievements = {
      {s.gamesAchievementOrdinaryEgg, "Ordinary Egg", "Reach a score of 100", "egg_white"},
      {s.gamesAchievementNonordinaryEgg, "Nonordinary Egg", "Reach a score of 500", "egg_blue"},
      {s.gamesAchievementPinkyEgg, "Pinky Egg", "Reach a score of 1,000", "egg_pink"},
      {s.gamesAchievementPurpyEgg, "Purpy Egg", "Reach a score of 2,500", "egg_frenzy"},
      {s.gamesAchievementGoldyEgg, "Goldy Egg", "Reach a score of 5,000", "egg_gold"},
      {s.gamesAchievementMotherOfEggs, "Mother of Eggs", "Reach a score of 10,000", "egg_frozen"},
  };
  return catalog;
}

}  // namespace eggfall
