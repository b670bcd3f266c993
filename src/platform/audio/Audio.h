#pragma once

#include <map>
#include <string>

#include "platform/core/Component.h"

namespace eggfall {

class AudioSource;

/// The sound device: plays and stops audio sources. The desktop backend plays
/// through OpenAL; headless and test runs use a silent output that records
/// what was asked. Null in `Services` means no sound at all.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void Play(AudioSource& source) = 0;
  virtual void Stop(AudioSource& source) = 0;
  virtual bool IsPlaying(const AudioSource& source) const = 0;
  /// The source's volume, pitch or mixer level changed while it plays.
  virtual void Update(AudioSource& source) = 0;
  /// The source is going away; forget it.
  virtual void Forget(AudioSource& source) = 0;
};

/// A mixer with exposed parameters in decibels; the parameter "volume" is the
/// level of every source routed through it (0 dB full, -80 dB silent).
class AudioMixer final : public ComponentBase<AudioMixer> {
 public:
  void SetFloat(const std::string& name, float value) { parameters_[name] = value; }
  bool GetFloat(const std::string& name, float& value) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end())
      return false;
    value = it->second;
    return true;
  }
  /// The linear gain of "volume" (1 at 0 dB, 0 at -80 dB and below).
  float gain() const;

 private:
  std::map<std::string, float> parameters_{{"volume", 0.0f}};
};

/// One sound: a clip (asset name) with its volume, pitch and loop flag,
/// routed through a mixer.
class AudioSource final : public ComponentBase<AudioSource> {
 public:
  std::string clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = false;
  /// Mixer group; null plays at full level.
  AudioMixer* outputAudioMixerGroup = nullptr;

  void Play();
  void Stop();
  bool isPlaying() const;
  /// Pushes changed volume/pitch/mixer levels to a playing sound.
  void Refresh();
  /// Times Play was called; tests read it.
  int playCount() const { return playCount_; }

 private:
  void OnFirstFrame() override;
  void OnDestroyed() override;
  void RemapReferences(const CloneMap&) override {}
  int playCount_ = 0;
};

}  // namespace eggfall
