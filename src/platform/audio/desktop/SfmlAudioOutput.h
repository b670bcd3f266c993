#pragma once

#include <map>
#include <memory>

#include <SFML/Audio/Sound.hpp>

#include "platform/audio/Audio.h"

namespace eggfall {

class AssetRegistry;

/// Plays audio sources through OpenAL (SFML's audio module): one OpenAL
/// source per AudioSource, made on its first Play. Each sound's gain is its
/// volume times its mixer's "volume" level, re-applied every frame by
/// `Sync`, so the sound switch reaches sounds already playing.
class SfmlAudioOutput final : public AudioOutput {
 public:
  explicit SfmlAudioOutput(AssetRegistry& assets) : assets_(assets) {}
  ~SfmlAudioOutput() override;

  void Play(AudioSource& source) override;
  void Stop(AudioSource& source) override;
  bool IsPlaying(const AudioSource& source) const override;
  void Update(AudioSource& source) override;
  void Forget(AudioSource& source) override;

  /// Whether OpenAL can open a sound device here (a desktop without sound
  /// hardware plays silently instead).
  static bool DeviceAvailable();

  /// Brings every sound's gain, pitch and loop in line with its source and
  /// mixer; call once per frame.
  void Sync();

 private:
  void Apply(const AudioSource& source, sf::Sound& sound);

  AssetRegistry& assets_;
  // Holding one OpenAL source opens the sound device with the output, not
  // at the first sound (no hitch then, and captures start with the game).
  sf::Sound device_;
  std::map<const AudioSource*, std::unique_ptr<sf::Sound>> sounds_;
};

}  // namespace eggfall
