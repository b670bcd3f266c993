// Killing the game while it saves must never leave a save that fails to load:
// a child process saves in a loop and is killed at random moments, then the
// file is loaded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "game/GameData.h"
#include "game/SaveManager.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/SystemDevice.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Records of very different sizes (a few hundred bytes to ~150 KB), each
// recognisable from its high score, so a cut or mixed file cannot pass.
GameData RecordFor(int n) {
  GameData d = GameData::ProjectDefaults();
  d.highscore = n;
  d.nonLoggedInId = "id-" + std::to_string(n);
  const int count = (n * 37) % 300;
  for (int i = 0; i < count; ++i) {
    d.notificationsANDROID.push_back({i % 2 == 0, i, "Title " + std::to_string(n),
                                      std::string(400 + n % 97, static_cast<char>('a' + i % 26)),
                                      "small", "large", NotificationTimeFormat::HOURS});
  }
  return d;
}

struct SaveRig {
  Log log;
  SystemDevice device{log};
  Services services;
  GameData record;
  SaveManager* save = nullptr;
  std::unique_ptr<Scene> scene;

  explicit SaveRig(const std::string& dataPath) {
    log.SetEcho(false);
    log.SetCapture(true);
    device.SetPersistentDataPath(dataPath);
    services.log = &log;
    services.device = &device;
    scene = std::make_unique<Scene>(services, [this](Scene& s) {
      save = &s.CreateObject("SaveManager").AddComponent<SaveManager>();
      save->gameData = &record;  // inactive: only the explicit calls touch the file
    });
    scene->Load();
  }
};

[[noreturn]] void SaveForever(const std::string& dataPath, int first) {
  SaveRig rig(dataPath);
  for (int n = first;; ++n) {
    rig.record = RecordFor(n);
    rig.save->SaveGameData();
  }
}

TEST(SaveCrashTest, KilledMidSaveTheFileStillLoads) {
  test::TempDir dir;
  {
    SaveRig rig(dir.str());
    rig.record = RecordFor(0);
    rig.save->SaveGameData();
  }
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayMicros(0, 20000);
  int distinctSaves = 0, lastSeen = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      SaveForever(dir.str(), 1 + round * 100000);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    SaveRig rig(dir.str());
    rig.record = GameData();
    rig.save->LoadGameData();
    ASSERT_EQ(rig.log.Count("not loaded"), 0) << rig.log.entries().back().text;
    const int n = rig.record.highscore;
    ASSERT_EQ(rig.record, RecordFor(n)) << "round " << round << ": a mix of two saves";
    if (n != lastSeen)
      ++distinctSaves;
    lastSeen = n;
  }
  // The kills must have landed while saves were under way, not only before
  // the first one.
  EXPECT_GT(distinctSaves, 10);
}

}  // namespace
}  // namespace eggfall
