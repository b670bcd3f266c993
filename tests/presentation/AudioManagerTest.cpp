// The sound table: play, restart, stop, the fade step, play-one-of, the
// not-found warning, the single instance and its survival across reloads.
#include <gtest/gtest.h>

#include <set>

#include "platform/audio/Audio.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/core/Scene.h"
#include "presentation/AudioManager.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Members are destroyed in reverse order, so the scene goes before the output and the world it
// uses. Keep scene declared after both.
struct AudioManagerTest : ::testing::Test {
  test::TestWorld world;
  RecordingAudioOutput output;
  AudioMixer* mixer = nullptr;
  std::unique_ptr<Scene> scene;
  int builds = 0;

  void SetUp() override {
    world.services.audio = &output;
    // The builder runs again when the first scene is reloaded, and builds counts that. The mixer
    // pointer keeps the one from the first build, because that build's manager is the one that
    // survives.
    scene = world.MakeScene([&](Scene& s) {
      ++builds;
      GameObject& o = s.CreateObject("AudioManager");
      auto& audio = o.AddComponent<AudioManager>();
      auto& m = s.CreateObject("Mixer", &o).AddComponent<AudioMixer>();
      if (!mixer)
        mixer = &m;
      // The repeated name is intended: the fourth entry finds three sounds already in the list and
      // gets the clip GrabEgg_second, so the tests can tell which of the two was played.
      for (const char* name : {"Pop", "GrabEgg", "Freeze", "GrabEgg"}) {
        Sound sound;
        sound.name = name;
        sound.clip = std::string(name) + (audio.sounds.size() == 3 ? "_second" : "");
        sound.volume = 1;
        sound.audioMixerGroup = &m;
        audio.sounds.push_back(sound);
      }
    });
    world.Run(*scene, 1);
  }
  // Instance must be set, so this is usable only once SetUp has built the scene.
  AudioManager& audio() { return *AudioManager::Instance; }
};

TEST_F(AudioManagerTest, EachSoundGetsItsOwnSourceSetFromItsEntry) {
  std::set<AudioSource*> sources;
  for (const Sound& s : audio().sounds) {
    ASSERT_NE(s.source, nullptr) << s.name;
    EXPECT_EQ(s.source->clip, s.clip);
    EXPECT_EQ(s.source->outputAudioMixerGroup, mixer);
    sources.insert(s.source);
  }
  // The set drops duplicates, so equal sizes prove that no two entries share a source, not even
  // the two named GrabEgg.
  EXPECT_EQ(sources.size(), audio().sounds.size());
}

TEST_F(AudioManagerTest, PlayTakesTheFirstMatchAndRestartsAPlayingSound) {
  audio().Play("GrabEgg");
  audio().Play("GrabEgg");
  // The second call comes while the first sound is still playing and must count as a new play
  // instead of being ignored.
  EXPECT_EQ(output.PlayCount("GrabEgg"), 2);
  EXPECT_EQ(output.PlayCount("GrabEgg_second"), 0);
  EXPECT_TRUE(audio().Find("GrabEgg")->source->isPlaying());
  audio().Stop("GrabEgg");
  EXPECT_FALSE(audio().Find("GrabEgg")->source->isPlaying());
}

TEST_F(AudioManagerTest, UnknownNamesWarnAndDoNothing) {
  // The unary plus turns each lambda into a plain function pointer, which gives the braced list a
  // single element type. The lower-case name also shows that the lookup respects case.
  for (auto call :
       {+[](AudioManager& a) { a.Play("grabegg"); }, +[](AudioManager& a) { a.Stop("grabegg"); },
        +[](AudioManager& a) { a.Volume("grabegg", 0.5f); }}) {
    world.log.Clear();
    call(audio());
    EXPECT_TRUE(world.log.Contains(LogLevel::Warning, "Sound: grabegg not found!"));
  }
  EXPECT_TRUE(output.events().empty());
}

TEST_F(AudioManagerTest, PlayRandomPlaysNothingIfAnyNameIsMissing) {
  // Pop exists but must not be heard either, so the names have to be checked before one is picked.
  // Other is never looked up, hence the single warning.
  audio().PlayRandom({"Pop", "Nope", "Freeze", "Other"});
  EXPECT_TRUE(output.events().empty());
  EXPECT_EQ(world.log.Count("not found!"), 1) << "stops at the first missing name";
  EXPECT_TRUE(world.log.Contains("Sound: Nope not found!"));
}

TEST_F(AudioManagerTest, PlayRandomReachesEveryNamedSound) {
  for (int i = 0; i < 200; ++i)
    audio().PlayRandom({"Pop", "Freeze"});
  // Around 100 plays of each are expected with a standard deviation of about 7, so falling to 50
  // by chance is practically ruled out.
  EXPECT_GT(output.PlayCount("Pop"), 50);
  EXPECT_GT(output.PlayCount("Freeze"), 50);
  EXPECT_EQ(output.PlayCount("Pop") + output.PlayCount("Freeze"), 200);
}

TEST_F(AudioManagerTest, VolumeFadeSteps) {
  AudioSource& source = *audio().Find("Pop")->source;
  // Sets the start level, then alternates a frame with a Volume call, since each call moves the
  // level only by that frame's share. Adding 0.5 rounds to whole frames: 9.5 seconds are 570 and
  // 1/60 of a second is one.
  auto fadeFor = [&](float from, float target, float seconds) {
    source.volume = from;
    const int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < frames; ++i) {
      world.Run(*scene, 1);
      audio().Volume("Pop", target);
    }
    return source.volume;
  };
  // Up at 0.1 per second: not there after 9.5 s, there after 10.
  EXPECT_LT(fadeFor(0, 1, 9.5f), 0.99f);
  // 570 steps of 0.1/60 add up to 0.95.
  EXPECT_NEAR(fadeFor(0, 1, 9.5f), 0.95f, 0.01f);
  // 606 steps would come to 1.01, so an exact 1 shows that the fade stops at its target. The
  // downward fade must likewise stop at exactly 0.
  EXPECT_EQ(fadeFor(0, 1, 10.1f), 1.0f);
  // Down to silence at the same pace.
  EXPECT_NEAR(fadeFor(1, 0, 5), 0.5f, 0.01f);
  EXPECT_EQ(fadeFor(1, 0, 10.1f), 0.0f);
  // Down to a lower level at once, and a negative target changes nothing.
  EXPECT_EQ(fadeFor(1, 0.5f, 1.0f / 60), 0.5f);
  EXPECT_EQ(fadeFor(0.7f, -1, 1), 0.7f);
  // Game time stands still while paused, and so does the fade.
  scene->SetTimeScale(0);
  EXPECT_EQ(fadeFor(0.2f, 1, 1), 0.2f);
}

TEST_F(AudioManagerTest, SecondManagerRemovesItselfAndTheFirstSurvivesAReload) {
  AudioManager* first = &audio();
  audio().Play("Freeze");
  scene->ReloadFirstScene();
  // Gives the reload and the second manager's removal time to take effect before the roots are
  // counted.
  world.Run(*scene, 2);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(AudioManager::Instance, first);
  std::vector<GameObject*> managers;
  for (std::size_t i = 0; i < scene->rootCount(); ++i)
    if (scene->root(i).GetComponent<AudioManager>())
      managers.push_back(&scene->root(i));
  EXPECT_EQ(managers.size(), 1u);
  EXPECT_TRUE(first->Find("Freeze")->source->isPlaying()) << "sounds go on";
}

TEST_F(AudioManagerTest, MixerLevelIsTheSoundSwitch) {
  AudioSource& source = *audio().Find("Pop")->source;
  mixer->SetFloat("volume", -80);
  // By the decibel formula -80 would still leave a gain of 0.0001, but the switch has to give
  // exact silence. The other levels follow the formula: 10^(-6/20) is about 0.501.
  EXPECT_EQ(RecordingAudioOutput::EffectiveGain(source), 0.0f);
  mixer->SetFloat("volume", 0);
  EXPECT_EQ(RecordingAudioOutput::EffectiveGain(source), 1.0f);
  mixer->SetFloat("volume", -6);
  EXPECT_NEAR(RecordingAudioOutput::EffectiveGain(source), 0.501f, 0.001f);
}

}  // namespace
}  // namespace eggfall
