#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/SystemDevice.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Pointer.h"

namespace eggfall::test {

/// A temporary folder removed when the test ends.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("eggfall-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

/// Quiet, captured services for a scene under test: a real device on a
/// temporary data folder, a scripted pointer, settings at their defaults.
struct TestWorld {
  Log log;
  TempDir dataDir;
  SystemDevice device{log};
  Settings settings;
  ScriptedPointer pointer;
  Services services;

  TestWorld() {
    log.SetEcho(false);
    log.SetCapture(true);
    device.SetPersistentDataPath(dataDir.str());
    services.log = &log;
    services.device = &device;
    services.settings = &settings;
    services.pointer = &pointer;
  }

  /// A scene built by `build`, loaded.
  std::unique_ptr<Scene> MakeScene(std::function<void(Scene&)> build) {
    auto scene = std::make_unique<Scene>(services, std::move(build));
    scene->Load();
    return scene;
  }

  static constexpr float kFrame = 1.0f / 60.0f;
  void Run(Scene& scene, int frames, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) {
      pointer.BeginFrame();
      scene.RunFrame(dt);
    }
  }
};

}  // namespace eggfall::test
