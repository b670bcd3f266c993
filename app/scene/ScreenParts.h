#pragma once

namespace eggfall {

class GameObject;
class LeaderboardUI;
class Scene;
class UI_Manager;
struct SceneRefs;

/// Reference pixels of the game screen's top band (score, pause, hearts);
/// the running event's banner fills it.
inline constexpr float kHudBandHeight = 288;

// The pieces of the screens' composition, one file each; BuildScreens runs
// them in draw order (later screens draw over earlier ones).
void BuildMainScreen(Scene& scene, GameObject& canvas, UI_Manager& ui, SceneRefs& refs);
void BuildGameScreen(Scene& scene, GameObject& canvas, UI_Manager& ui);
void BuildMenuScreens(Scene& scene, GameObject& canvas, UI_Manager& ui, SceneRefs& refs);
void BuildSounds(Scene& scene, SceneRefs& refs);
/// The leaderboard panel, its row template and controls, inside `card`.
LeaderboardUI& BuildLeaderboard(Scene& scene, GameObject& card, UI_Manager& ui, SceneRefs& refs);

}  // namespace eggfall
