#include "game/GameData.h"

namespace eggfall {

GameData GameData::ProjectDefaults() {
  GameData record;
  // The first difficulty band's step, so a first start steers like a reset run.
  record.playerSpeed = 0.2f;
  // Three hearts: one per caught bomb, the third ends the run.
  record.maxHealth = 3;
  record.defaultUserName = "Guest";
  // A first start plays with sound; the player can switch it off.
  record.soundOn = true;
  return record;
}

}  // namespace eggfall
