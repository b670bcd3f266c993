/*
 * Logs each play and stop with its gain, and keeps a separate playing flag per source, so
 * forgetting a source leaves its log entries in place.
 */
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/core/Math.h"

namespace eggfall {

float RecordingAudioOutput::EffectiveGain(const AudioSource& source) {
  const float mixer = source.outputAudioMixerGroup ? source.outputAudioMixerGroup->gain() : 1.0f;
  // Only the source's volume is clamped: 1.5 through a -20 dB mixer gives 1 * 0.1 = 0.1.
  return Clamp01(source.volume) * mixer;
}

void RecordingAudioOutput::Play(AudioSource& source) {
  events_.push_back({source.clip, true, EffectiveGain(source)});
  playing_[&source] = true;
}

void RecordingAudioOutput::Stop(AudioSource& source) {
  events_.push_back({source.clip, false, EffectiveGain(source)});
  playing_[&source] = false;
}

bool RecordingAudioOutput::IsPlaying(const AudioSource& source) const {
  auto it = playing_.find(&source);
  return it != playing_.end() && it->second;
}

void RecordingAudioOutput::Update(AudioSource&) {}

void RecordingAudioOutput::Forget(AudioSource& source) {
  // Entries are keyed by address, so a stale one could be taken for a new source at the same
  // address.
  playing_.erase(&source);
}

int RecordingAudioOutput::PlayCount(const std::string& clip) const {
  int n = 0;
  for (const Event& e : events_)
    n += e.play && e.clip == clip;
  return n;
}

}  // namespace eggfall
