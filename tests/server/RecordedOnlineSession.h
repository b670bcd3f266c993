#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "game/GameData.h"
#include "game/record/RunRecorder.h"
#include "platform/core/Scene.h"
#include "platform/identity/FilePlayerKey.h"
#include "platform/social/ScriptedSocialNetwork.h"
#include "platform/storage/FileSystem.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/web/WebClient.h"
#include "scene/GameScene.h"
#include "scene/ProvenRuns.h"
#include "support/TestWorld.h"

namespace eggfall::test {

/// The game as the runner plays it online: the recorder between the finger
/// and the scene, connected to the run proof client, and a real web client.
struct RecordedOnlineSession {
  TestWorld world;
  CurlWebClient web;
  ScriptedSocialNetwork social;
  RunRecorder recorder;
  std::unique_ptr<FilePlayerKey> playerKey;
  GameData data = GameData::ProjectDefaults();
  GameContext context{&data};
  std::unique_ptr<Scene> scene;
  UiLayout layout;
  UiInput input;
  int frame = 0;

  RecordedOnlineSession(const std::string& key, const std::string& url) {
    // The player's own key, as the runner makes it in the data folder.
    playerKey = FilePlayerKey::Open(
        FileSystem::Join(world.device.persistentDataPath(), "player.key"), world.log);
    world.services.playerKey = playerKey.get();
    world.settings.serverUrl = url;
    world.settings.serverKey = key;
    world.services.web = &web;
    social.initFrames = SocialCompletions::kHeld;
    world.services.social = &social;
    recorder.SetPointerSource(&world.pointer);
    world.services.pointer = &recorder.pointer();
    ConnectProvenRuns(recorder);
    scene =
        std::make_unique<Scene>(world.services, [this](Scene& sc) { BuildGameScene(sc, context); });
    scene->AddSystem(std::make_unique<WebSystem>(web));
    scene->AddSystem(std::make_unique<SocialSystem>(social.completions()));
    scene->Load();
  }

  void Frame(const std::function<void()>& finger = {}) {
    if (finger)
      finger();
    world.pointer.BeginFrame();
    recorder.SamplePointer(*scene);
    input.Update(recorder.pointer(), layout, *scene, world.device.screenSize());
    scene->RunFrame(recorder.BeginFrame(*scene, 1.0f / 60.0f));
    ++frame;
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  /// Runs frames until `done` or until `bound` of wall time passed: for what
  /// waits on a server, which under a loaded machine takes seconds, not frames.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
};

}  // namespace eggfall::test
