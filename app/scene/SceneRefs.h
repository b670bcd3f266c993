#pragma once

namespace eggfall {

class GameObject;
class GameData;
class GameManager;
class SaveManager;
class Spawner;
class UI_Manager;
class AudioManager;
class AudioMixer;
class CanvasScaler;
class AnimationPlayer;
class Camera;

/// Objects that one part of the scene composition makes and another part
/// points its scene settings at. Each builder fills what it makes; the
/// wiring step runs after all of them.
struct SceneRefs {
  GameData* gameData = nullptr;
  // Game flow.
  GameManager* gameManager = nullptr;
  SaveManager* saveManager = nullptr;
  // Play field.
  Camera* mainCamera = nullptr;
  GameObject* player = nullptr;
  Spawner* spawner = nullptr;
  // Screens and sound.
  UI_Manager* uiManager = nullptr;
  AudioManager* audioManager = nullptr;
  AudioMixer* audioMixer = nullptr;
  CanvasScaler* canvasScaler = nullptr;
  AnimationPlayer* introAnim = nullptr;
  /// The no-connection overlay and the leaderboard panel (filled by the
  /// server's leaderboard).
  GameObject* connectionUI = nullptr;
  GameObject* leaderboardUI = nullptr;
  /// The panel inside the leaderboard screen that carries its rows.
  GameObject* leaderboardPanel = nullptr;
  class ServerManager* serverManager = nullptr;
};

/// The builders, one per subsystem, each in its own file.
void BuildGameFlow(class Scene& scene, SceneRefs& refs);
void BuildScreens(class Scene& scene, SceneRefs& refs);
void BuildPlayfield(class Scene& scene, SceneRefs& refs);
/// Points each component's scene settings at the objects the others made.
void WireScene(class Scene& scene, SceneRefs& refs);

}  // namespace eggfall
