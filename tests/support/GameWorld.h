#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"
#include "scene/GameScene.h"
#include "support/TestWorld.h"

namespace eggfall::test {

/// The whole game scene as the app builds it, played with a scripted finger:
/// controls are pressed and released on their rectangles on screen, so every
/// tap goes through the pointer-to-button path as a player's does.
struct GameWorld {
  TestWorld world;
  GameData data = GameData::ProjectDefaults();
  GameContext context{&data};
  std::unique_ptr<Scene> scene;
  UiLayout layout;
  UiInput input;

  /// `beforeLoad` prepares the device (a save file, say) before the scene
  /// loads.
  explicit GameWorld(const std::function<void(TestWorld&)>& beforeLoad = {}) {
    if (beforeLoad)
      beforeLoad(world);
    Load();
  }
  /// Loads the scene again, as the next start of the app would.
  void Load() {
    scene.reset();
    scene = world.MakeScene([this](Scene& sc) { BuildGameScene(sc, context); });
    spawner().Seed(777);
  }

  GameManager& game() const { return *GameManager::Instance; }
  Spawner& spawner() const { return *Spawner::Instance; }
  UI_Manager& ui() const { return *UI_Manager::Instance; }
  GameObject& catcher() const { return *Spawner::Instance->player; }
  static bool Up(const GameObject* o) { return o && o->activeInHierarchy(); }

  /// One frame as the app runs it: the finger's edges, the taps, the scene.
  void Frame(float dt = TestWorld::kFrame) {
    world.pointer.BeginFrame();
    input.Update(world.pointer, layout, *scene, world.device.screenSize());
    scene->RunFrame(dt);
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i)
      Frame();
  }
  void RunSeconds(float seconds) { Run(static_cast<int>(seconds * 60.0f + 0.5f)); }

  /// Presses the control `name` on `screen` and lifts the finger there, as a
  /// quick tap. False when the control is not on screen.
  bool Tap(GameObject* screen, const char* name) {
    if (!Up(screen))
      return false;
    GameObject* control = screen->FindDescendant(name);
    if (!control || !Up(control))
      return false;
    layout.Compute(*scene, world.device.screenSize());
    const ScreenRect* rect = layout.RectOf(control);
    if (!rect)
      return false;
    if (world.pointer.held()) {  // a finger steering lifts first
      world.pointer.Release();
      Run(1);
    }
    world.pointer.Press(rect->center());
    Run(3);
    world.pointer.Release();
    Run(1);
    return true;
  }

  /// PLAY on the main screen, then the 3-second start delay: a live run.
  bool PlayUntilLive() {
    if (!Tap(ui().mainUI, "PlayButton"))
      return false;
    RunSeconds(3.2f);
    return game().started;
  }

  /// Holds the finger far off the field, so the catcher walks out of reach
  /// of everything that falls and the score cannot move.
  void SendCatcherAway() {
    const Camera* cam = Camera::Main(*scene);
    world.pointer.Press(cam->WorldToScreenPoint({-60, catcher().transform().position().y, 0}));
  }

  /// An egg or trap out of its pool, falling at `speed` from (x, y).
  Obstacle& Release(ObjectPool& pool, float x, float y, float speed = 0) {
    GameObject* o = pool.GetObjectFromPool();
    o->transform().SetPosition({x, y, 0});
    auto* ob = o->GetComponent<Obstacle>();
    ob->speed = speed;
    return *ob;
  }

  int ActiveObstacles() const {
    std::vector<GameObject*> out;
    scene->FindObjectsWithTag("Obstacle", out);
    return static_cast<int>(out.size());
  }
};

}  // namespace eggfall::test
