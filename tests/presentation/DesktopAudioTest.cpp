// Real sound through OpenAL Soft, captured by its wave-file output: a caught
// egg is heard, and with the sound switch at -80 dB the next catch is not.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "platform/audio/Audio.h"
#include "platform/audio/desktop/SfmlAudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "playfield/ObjectPool.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"
#include "presentation/AudioManager.h"
#include "presentation/UI_Manager.h"
#include "presentation/VolumeSettings.h"
#include "scene/SceneRefs.h"
#include "support/ScreensScene.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Mono levels of a captured wave file (16-bit PCM or 32-bit float, any
// channel count; channels are averaged).
struct Capture {
  int rate = 0;
  std::vector<float> samples;
};

bool ReadWave(const std::string& path, Capture& out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 44 || std::string(data.data(), 4) != "RIFF")
    return false;
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(data[at]) |
                                 static_cast<unsigned char>(data[at + 1]) << 8);
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  unsigned format = 0, channels = 0, bits = 0;
  std::size_t at = 12;
  while (at + 8 <= data.size()) {
    const std::string id(data.data() + at, 4);
    std::size_t size = u32(at + 4);
    if (id == "fmt ") {
      format = u16(at + 8);
      channels = u16(at + 10);
      out.rate = static_cast<int>(u32(at + 12));
      bits = u16(at + 22);
      if (format == 0xFFFE)
        format = u16(at + 32);  // the sub-format's tag
    } else if (id == "data") {
      // A capture cut short keeps its data up to the end of the file.
      size = std::min(size, data.size() - at - 8);
      const std::size_t frame = channels * bits / 8;
      if (!channels || !frame)
        return false;
      for (std::size_t f = 0; f + frame <= size; f += frame) {
        float sum = 0;
        for (unsigned c = 0; c < channels; ++c) {
          const char* p = data.data() + at + 8 + f + c * bits / 8;
          if (format == 3 && bits == 32) {
            float v;
            std::memcpy(&v, p, 4);
            sum += v;
          } else if (format == 1 && bits == 16) {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            sum += v / 32768.0f;
          } else {
            return false;
          }
        }
        out.samples.push_back(sum / channels);
      }
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

// Seconds of the capture (in 10 ms windows) whose level is above `floor`,
// and where the first such window starts.
struct Loudness {
  double heard = 0;
  double first = -1, last = -1;
};
Loudness Measure(const Capture& c, float floor) {
  Loudness l;
  const std::size_t window = static_cast<std::size_t>(c.rate / 100);
  for (std::size_t i = 0; window && i + window <= c.samples.size(); i += window) {
    double sum = 0;
    for (std::size_t k = i; k < i + window; ++k)
      sum += c.samples[k] * c.samples[k];
    if (std::sqrt(sum / window) > floor) {
      const double t = static_cast<double>(i) / c.rate;
      l.heard += 0.01;
      if (l.first < 0)
        l.first = t;
      l.last = t;
    }
  }
  return l;
}

TEST(DesktopAudioTest, CaughtEggIsHeardAndTheSoundSwitchSilencesTheNext) {
  test::TempDir dir;
  const std::string capture = dir.str() + "/capture.wav";
  const std::string conf = dir.str() + "/alsoft.conf";
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << capture << "\n";
  ::setenv("ALSOFT_CONF", conf.c_str(), 1);
  ::setenv("ALSOFT_DRIVERS", "wave", 1);

  using Clock = std::chrono::steady_clock;
  double secondCatchAt = 0;
  AudioSource* grab = nullptr;
  {
    test::TestWorld world;
    AssetRegistry assets(std::string(EGGFALL_SOURCE_DIR) + "/assets", world.log, true);
    SfmlAudioOutput output(assets);
    const auto start = Clock::now();  // the capture starts with the output
    world.services.audio = &output;
    GameData record = GameData::ProjectDefaults();
    record.soundOn = true;
    SceneRefs refs;
    auto scene = test::MakeScreensScene(world, record, refs);
    // Only the catch may make a sound: the music stays off.
    if (GameObject* music = scene->Find("Music"))
      music->SetActive(false);
    world.Run(*scene, 1);
    ASSERT_TRUE(assets.failures().empty()) << *assets.failures().begin();
    refs.gameManager->StartGame();
    world.Run(*scene, 2);

    auto catchOne = [&] {
      GameObject* egg = Spawner::Instance->eggPool.GetObjectFromPool();
      egg->transform().SetPosition(refs.player->transform().position());
      egg->GetComponent<Obstacle>()->speed = 1;
      for (int i = 0; i < 10 && egg->activeSelf(); ++i) {
        world.Run(*scene, 1);
        output.Sync();
      }
      EXPECT_FALSE(egg->activeSelf()) << "the catcher took the egg";
    };
    auto wait = [&](double seconds) {
      const auto until = Clock::now() + std::chrono::duration<double>(seconds);
      while (Clock::now() < until) {
        world.Run(*scene, 1);
        output.Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      }
    };
    wait(0.4);
    catchOne();
    grab = AudioManager::Instance->Find("GrabEgg")->source;
    EXPECT_EQ(grab->playCount(), 1);
    wait(0.9);
    // The sound button: -80 dB on the mixer every sound goes through.
    GameObject* button = refs.uiManager->mainUI->FindDescendant("SoundButton");
    ASSERT_NE(button, nullptr);
    button->GetComponent<VolumeSettings>()->SetSoundOnClick();
    ASSERT_FALSE(record.soundOn);
    secondCatchAt = std::chrono::duration<double>(Clock::now() - start).count();
    catchOne();
    EXPECT_EQ(grab->playCount(), 2) << "the catch still plays its sound, at no level";
    wait(0.9);
    scene->Quit();
  }

  Capture c;
  ASSERT_TRUE(ReadWave(capture, c)) << "no capture at " << capture;
  ASSERT_GT(c.rate, 0);
  const Loudness l = Measure(c, 1e-3f);
  const double length = static_cast<double>(c.samples.size()) / c.rate;
  EXPECT_GT(length, secondCatchAt + 0.5) << "the capture covers the second catch";
  EXPECT_GT(l.heard, 0.1) << "the first catch is heard";
  // The device opens a little before the scene's clock starts, so the first
  // catch lands somewhat after 0.4 s; everything heard belongs to it and ends
  // well before the silenced catch.
  EXPECT_GE(l.first, 0.3) << "heard " << l.heard << " s from " << l.first << " to " << l.last
                          << " of " << length << " s; second catch at " << secondCatchAt;
  EXPECT_LT(l.last, secondCatchAt + 0.2) << "nothing heard after the switch went to -80 dB";
  const Loudness after = Measure(
      Capture{c.rate, std::vector<float>(c.samples.begin() +
                                             static_cast<std::ptrdiff_t>(std::min<double>(
                                                 c.samples.size(), (secondCatchAt + 0.1) * c.rate)),
                                         c.samples.end())},
      1e-5f);
  EXPECT_EQ(after.heard, 0) << "silence after the silenced catch";
}

}  // namespace
}  // namespace eggfall
