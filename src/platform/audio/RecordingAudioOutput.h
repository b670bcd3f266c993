#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

namespace eggfall {

/// A silent sound device for headless runs and tests: it plays nothing and
/// remembers what it was asked. A sound counts as playing from Play until
/// Stop (clip lengths are unknown without decoding).
class RecordingAudioOutput final : public AudioOutput {
 public:
  struct Event {
    std::string clip;
    bool play = true;  // false: a stop
    float gain = 1;    // volume times the mixer's level at that moment
  };

  void Play(AudioSource& source) override;
  void Stop(AudioSource& source) override;
  bool IsPlaying(const AudioSource& source) const override;
  void Update(AudioSource& source) override;
  void Forget(AudioSource& source) override;

  const std::vector<Event>& events() const { return events_; }
  /// Plays of a clip so far.
  int PlayCount(const std::string& clip) const;
  void Clear() { events_.clear(); }

  /// The level a source is heard at: its volume times its mixer's gain.
  static float EffectiveGain(const AudioSource& source);

 private:
  std::vector<Event> events_;
  std::map<const AudioSource*, bool> playing_;
};

}  // namespace eggfall
