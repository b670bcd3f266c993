#pragma once

#include <random>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/SingletonComponent.h"
#include "presentation/Sound.h"

namespace eggfall {

/// The table of named sounds. Each sound gets its own audio source on this
/// object when the manager is created; the game plays them by name. The
/// manager's object is kept across scene reloads, so a reloaded scene's
/// second manager removes itself and playing sounds go on.
///
/// Every operation given a name that is not in the table writes the warning
/// "Sound: <name> not found!" and does nothing else.
class AudioManager final : public SingletonComponent<AudioManager> {
 public:
  /// Scene setting: the sound table; lookups take the first matching name.
  std::vector<Sound> sounds;

  /// Plays the sound from its start, restarting it if it plays.
  void Play(const std::string& name);
  void Stop(const std::string& name);
  /// One frame's step of a fade toward `volume`: up at 0.1 per second of game
  /// time, down to a lower non-zero target at once, down to 0 at 0.1 per
  /// second. Called every frame by whoever fades.
  void Volume(const std::string& name, float volume);
  /// Plays one of the names with equal chances; plays nothing if any of them
  /// is missing (the first missing one is reported).
  void PlayRandom(const std::vector<std::string>& names);

  /// The entry for a name, or null (no warning).
  Sound* Find(const std::string& name);

 private:
  void OnCreate() override;
  void OnDestroyed() override;
  Sound* Lookup(const std::string& name);

  std::mt19937 random_{std::random_device{}()};
};

}  // namespace eggfall
