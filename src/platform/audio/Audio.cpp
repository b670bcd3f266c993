/*
 * Turns mixer decibels into linear gain and passes each source's requests to the sound device in
 * `Services`, doing without sound when that is null.
 */
#include "platform/audio/Audio.h"

#include <cmath>

#include "platform/core/Services.h"

namespace eggfall {

float AudioMixer::gain() const {
  float db = 0;
  GetFloat("volume", db);
  if (db <= -80)
    return 0;
  // -20 dB gives 0.1, and -6 dB about 0.5.
  return std::pow(10.0f, db / 20.0f);
}

void AudioSource::Play() {
  // Counted before the device check, so plays without a device count too.
  ++playCount_;
  if (AudioOutput* out = services().audio)
    out->Play(*this);
}

void AudioSource::Stop() {
  if (AudioOutput* out = services().audio)
    out->Stop(*this);
}

bool AudioSource::isPlaying() const {
  AudioOutput* out = services().audio;
  return out && out->IsPlaying(*this);
}

void AudioSource::Refresh() {
  if (AudioOutput* out = services().audio)
    out->Update(*this);
}

void AudioSource::OnFirstFrame() {
  if (playOnAwake)
    Play();
}

void AudioSource::OnDestroyed() {
  if (AudioOutput* out = services().audio)
    out->Forget(*this);
}

}  // namespace eggfall
