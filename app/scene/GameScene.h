#pragma once

namespace eggfall {

class Scene;
class GameData;

/// What the game scene is built around but does not own: the player record
/// lives as long as the app and survives scene reloads.
struct GameContext {
  GameData* gameData = nullptr;
};

/// Fills the scene with the game: every scene object, its components and
/// their scene settings. It runs when the scene loads and on every reload.
/// Creation order matters: the save component comes first, so the record is
/// loaded before any other component reads it.
void BuildGameScene(Scene& scene, GameContext& context);

}  // namespace eggfall
