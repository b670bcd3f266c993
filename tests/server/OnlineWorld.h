#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "game/GameData.h"
#include "platform/core/Scene.h"
#include "platform/social/ScriptedSocialNetwork.h"
#include "platform/web/WebClient.h"
#include "scene/GameScene.h"
#include "support/StubGameServer.h"
#include "support/TestWorld.h"

namespace eggfall::test {

/// The whole game scene talking to a stub game server over real HTTP. The
/// social network's initialisation is held, so no sign-in or server login
/// starts on its own; its picture lookups answer addresses on the stub.
struct OnlineWorld {
  StubGameServer server;
  TestWorld world;
  CurlWebClient web;
  ScriptedSocialNetwork social;
  GameData record = GameData::ProjectDefaults();
  GameContext context;
  std::unique_ptr<Scene> scene;

  static constexpr const char* kKey = "test-shared-key";

  OnlineWorld() {
    world.settings.serverUrl = server.url();
    world.settings.serverKey = kKey;
    world.services.web = &web;
    social.initFrames = SocialCompletions::kHeld;
    social.pictureBase = server.url() + "/avatars/";
    world.services.social = &social;
    context.gameData = &record;
  }

  /// Loads the game scene (once the test has set up the services).
  void Start() {
    scene =
        std::make_unique<Scene>(world.services, [this](Scene& s) { BuildGameScene(s, context); });
    scene->AddSystem(std::make_unique<WebSystem>(web));
    scene->AddSystem(std::make_unique<SocialSystem>(social.completions()));
    scene->Load();
  }

  void Frames(int n) { world.Run(*scene, n); }

  /// Runs frames until `done` holds (false after about five seconds).
  bool RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
      if (done())
        return true;
      world.Run(*scene, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
};

}  // namespace eggfall::test
