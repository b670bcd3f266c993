#pragma once

#include <functional>
#include <memory>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "playfield/ObjectPool.h"
#include "playfield/Obstacle.h"
#include "playfield/PlayerController.h"
#include "playfield/Spawner.h"
#include "scene/SceneRefs.h"
#include "support/TestWorld.h"

namespace eggfall::test {

/// The real play-field scene with a game manager holding the run state, on
/// a 1080 x 1920 screen, loaded and past its first frame (pools filled).
struct PlayfieldWorld {
  TestWorld world;
  GameData data;
  SceneRefs refs;
  std::unique_ptr<Scene> scene;
  GameManager* gm = nullptr;
  Spawner* spawner = nullptr;
  GameObject* player = nullptr;
  Camera* camera = nullptr;

  /// `extra` adds further objects to the scene (screens, sound table).
  explicit PlayfieldWorld(std::function<void(Scene&)> extra = {}) {
    data.playerSpeed = 0.2f;
    scene = world.MakeScene([this, extra](Scene& sc) {
      refs = SceneRefs{};
      refs.gameData = &data;
      GameObject& o = sc.CreateObject("GameManager");
      auto& manager = o.AddComponent<GameManager>();
      manager.gameData = &data;
      BuildPlayfield(sc, refs);
      manager.player = refs.player;
      manager.spawner = refs.spawner;
      if (extra)
        extra(sc);
    });
    gm = GameManager::Instance;
    spawner = Spawner::Instance;
    player = refs.player;
    camera = refs.mainCamera;
    spawner->Seed(12345);
    Run(1);
    // A run in progress, as the game manager leaves it after its reset.
    gm->comboMeter = 1;
    gm->comboCounter = 0;
    gm->currentHealth = 3;
    gm->score = 0;
  }

  void Run(int frames, float dt = TestWorld::kFrame) { world.Run(*scene, frames, dt); }
  void RunSeconds(float seconds) { Run(static_cast<int>(seconds * 60.0f + 0.5f)); }

  /// The screen point of a world position.
  Vector2 Screen(float x, float y) const { return camera->WorldToScreenPoint({x, y, 0}); }

  /// An egg or trap taken from its pool, in flight at `y` above the field.
  Obstacle& Release(ObjectPool& pool, float x = 0, float y = 5, float speed = 10) {
    GameObject* o = pool.GetObjectFromPool();
    o->transform().SetPosition({x, y, 0});
    auto* ob = o->GetComponent<Obstacle>();
    ob->speed = speed;
    return *ob;
  }
  GameObject& Ground() const { return *scene->FindWithTag("Ground"); }
};

}  // namespace eggfall::test
