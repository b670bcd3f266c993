#pragma once

#include <string>

namespace eggfall {

class AudioMixer;
class AudioSource;

/// One named entry of the sound table: the clip and how its source plays it.
struct Sound {
  /// The key the game plays it by; compared exactly.
  std::string name;
  /// Asset name of the sound data (e.g. "grab_egg").
  std::string clip;
  /// Initial volume of the source, 0..1 (the source clamps).
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  /// The mixer the source plays into; the sound switch silences it through
  /// the mixer's "volume".
  AudioMixer* audioMixerGroup = nullptr;
  /// Filled when the manager is created: the source that plays this sound.
  AudioSource* source = nullptr;
};

}  // namespace eggfall
