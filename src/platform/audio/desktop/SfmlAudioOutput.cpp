/*
 * Keeps one SFML sound per AudioSource, keyed by the source's address, and drives it on request.
 * Play creates the entry; Stop, IsPlaying and Update find nothing to act on for a source that has
 * none. Sync dereferences the stored keys, so a source must be passed to Forget before it is
 * destroyed.
 */
#include "platform/audio/desktop/SfmlAudioOutput.h"
#include "platform/core/Math.h"

#include <AL/alc.h>

#include "platform/render/desktop/AssetRegistry.h"

namespace eggfall {

SfmlAudioOutput::~SfmlAudioOutput() {
  for (auto& [source, sound] : sounds_)
    sound->stop();
}

void SfmlAudioOutput::Apply(const AudioSource& source, sf::Sound& sound) {
  const float mixer = source.outputAudioMixerGroup ? source.outputAudioMixerGroup->gain() : 1.0f;
  // Only the source's volume is clamped, not the mixer's gain: volume 0.5 with gain 0.8 gives 40.
  sound.setVolume(Clamp01(source.volume) * mixer * 100.0f);  // SFML's volume runs 0..100
  sound.setPitch(source.pitch > 0 ? source.pitch : 1.0f);
  sound.setLoop(source.loop);
}

void SfmlAudioOutput::Play(AudioSource& source) {
  auto& sound = sounds_[&source];
  if (!sound) {
    const sf::SoundBuffer* buffer = assets_.Sound(source.clip);
    if (!buffer) {
      // The lookup above has already inserted a null entry; left in place, it would be
      // dereferenced by Sync and Stop.
      sounds_.erase(&source);
      return;  // the registry has reported the missing clip
    }
    sound = std::make_unique<sf::Sound>(*buffer);
    // Game sounds are not placed in space.
    sound->setRelativeToListener(true);
  }
  Apply(source, *sound);
  sound->stop();  // from the start, even when playing
  sound->play();
}

void SfmlAudioOutput::Stop(AudioSource& source) {
  if (auto it = sounds_.find(&source); it != sounds_.end())
    it->second->stop();
}

bool SfmlAudioOutput::IsPlaying(const AudioSource& source) const {
  auto it = sounds_.find(&source);
  return it != sounds_.end() && it->second->getStatus() == sf::Sound::Playing;
}

void SfmlAudioOutput::Update(AudioSource& source) {
  if (auto it = sounds_.find(&source); it != sounds_.end())
    Apply(source, *it->second);
}

void SfmlAudioOutput::Forget(AudioSource& source) {
  if (auto it = sounds_.find(&source); it != sounds_.end()) {
    it->second->stop();
    sounds_.erase(it);
  }
}

bool SfmlAudioOutput::DeviceAvailable() {
  // Null asks OpenAL for its default device, which is opened only as a probe.
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device)
    return false;
  alcCloseDevice(device);
  return true;
}

void SfmlAudioOutput::Sync() {
  for (auto& [source, sound] : sounds_)
    Apply(*source, *sound);
}

}  // namespace eggfall
