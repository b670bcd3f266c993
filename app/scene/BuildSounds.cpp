// The sound table: every named sound the game plays, each with its own
// source, all routed through the one mixer whose "volume" is the sound
// switch. The manager's object outlives scene reloads, and so does the
// music under it.
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "presentation/AudioManager.h"
#include "scene/SceneRefs.h"
#include "scene/ScreenParts.h"

namespace eggfall {

void BuildSounds(Scene& scene, SceneRefs& refs) {
  // A reloaded scene finds the kept manager: its sounds and mixer go on
  // serving, and the new scene's settings point at them.
  if (AudioManager* kept = AudioManager::Instance) {
    refs.audioManager = kept;
    refs.audioMixer = kept->gameObject().GetComponentInChildren<AudioMixer>(true);
    return;
  }
  GameObject& mixerObject = scene.CreateObject("AudioMixer");
  auto& mixer = mixerObject.AddComponent<AudioMixer>();
  refs.audioMixer = &mixer;

  GameObject& managerObject = scene.CreateObject("AudioManager");
  auto& audio = managerObject.AddComponent<AudioManager>();
  struct Entry {
    const char* name;
    const char* clip;
    float volume;
    float pitch;
  };
  static constexpr Entry kTable[] = {
      {"Pop", "pop", 0.6f, 1.0f},
      {"GrabEgg", "grab_egg", 0.8f, 1.0f},
      {"GrabBomb", "grab_bomb", 1.0f, 1.0f},
      {"LostCombo", "lost_combo", 0.9f, 1.0f},
      {"Freeze", "freeze", 0.9f, 1.0f},
      {"Frenzy", "frenzy", 0.9f, 1.0f},
      {"BombRain", "bomb_rain", 0.9f, 1.0f},
      {"BombStrike", "bomb_strike", 0.9f, 1.0f},
      {"GrowDown", "grow_down", 0.9f, 1.0f},
      {"Lazyness", "lazyness", 0.9f, 1.0f},
      {"Drunky", "drunky", 0.9f, 1.0f},
  };
  for (const Entry& e : kTable) {
    Sound s;
    s.name = e.name;
    s.clip = e.clip;
    s.volume = e.volume;
    s.pitch = e.pitch;
    s.audioMixerGroup = &mixer;
    audio.sounds.push_back(s);
  }
  refs.audioManager = &audio;

  // The mixer is the sound switch of sounds kept across reloads too, so it
  // lives under the kept object.
  mixerObject.SetParent(&managerObject);

  GameObject& music = scene.CreateObject("Music", &managerObject);
  auto& track = music.AddComponent<AudioSource>();
  track.clip = "music";
  track.volume = 0.35f;
  track.loop = true;
  track.playOnAwake = true;
  track.outputAudioMixerGroup = &mixer;
}

}  // namespace eggfall
