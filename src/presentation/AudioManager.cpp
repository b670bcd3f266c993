/*
 * Builds one audio source per table entry at creation and then plays, stops and fades sounds by
 * name through those sources. The public operations go through Lookup, which reports a missing
 * name, so they need no warning of their own. OnCreate must have run first, because it links each
 * entry to its source.
 */
#include "presentation/AudioManager.h"

#include "platform/audio/Audio.h"
#include "platform/core/FrameTime.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace eggfall {

void AudioManager::OnCreate() {
  // A second manager leaves here, before it adds any sources or asks to be kept.
  if (!ClaimInstance())
    return;
  scene().KeepAcrossLoads(gameObject());
  for (Sound& s : sounds) {
    AudioSource& source = gameObject().AddComponent<AudioSource>();
    source.clip = s.clip;
    source.volume = Clamp01(s.volume);
    source.pitch = s.pitch;
    source.loop = s.loop;
    source.outputAudioMixerGroup = s.audioMixerGroup;
    s.source = &source;
  }
}

void AudioManager::OnDestroyed() {
  ReleaseInstance();
}

Sound* AudioManager::Find(const std::string& name) {
  for (Sound& s : sounds)
    if (s.name == name)
      return &s;
  return nullptr;
}

Sound* AudioManager::Lookup(const std::string& name) {
  Sound* s = Find(name);
  // An entry without a source counts as missing, so callers may use the source unchecked.
  if (!s || !s->source) {
    log().Warning("Sound: " + name + " not found!");
    return nullptr;
  }
  return s;
}

void AudioManager::Play(const std::string& name) {
  if (Sound* s = Lookup(name))
    s->source->Play();
}

void AudioManager::Stop(const std::string& name) {
  if (Sound* s = Lookup(name))
    s->source->Stop();
}

void AudioManager::Volume(const std::string& name, float target) {
  Sound* s = Lookup(name);
  if (!s)
    return;
  AudioSource& source = *s->source;
  const float current = source.volume;
  const float dt = time().deltaTime;
  // With a frame of 0.02 s, 0.5 moves to 0.502 toward a target of 0.8. Toward 0.3 that same step
  // is already past the target, so the volume becomes 0.3 at once.
  if (target > 0 && current != target) {
    float next = current + dt / 10;
    if (next >= target)
      next = target;
    source.volume = Clamp01(next);
  } else if (target == 0 && current != 0) {
    // The source holds 0..1, so the step below 0 reads as 0.
    source.volume = Clamp01(current - dt / 10);
  } else {
    return;
  }
  source.Refresh();
}

void AudioManager::PlayRandom(const std::vector<std::string>& names) {
  if (names.empty()) {
    log().Warning("Sound: no names to choose from");
    return;
  }
  std::vector<Sound*> found;
  found.reserve(names.size());
  for (const std::string& name : names) {
    Sound* s = Lookup(name);
    if (!s)
      return;
    found.push_back(s);
  }
  // The list cannot be empty here, so the size minus one does not wrap. A name given twice has
  // twice the chance.
  std::uniform_int_distribution<std::size_t> pick(0, found.size() - 1);
  found[pick(random_)]->source->Play();
}

}  // namespace eggfall
