#pragma once

#include <string>

#include "platform/core/Component.h"

namespace eggfall {

class AudioMixer;
class UiImage;

/// The sound on/off button: flips the player's sound setting, sets the
/// mixer's "volume" (0 dB on, -80 dB off) and swaps the button's picture.
class VolumeSettings final : public ComponentBase<VolumeSettings> {
 public:
  UiImage* soundButtonImage = nullptr;
  /// Asset names of the button's two pictures.
  std::string soundOnSprite;
  std::string soundOffSprite;
  AudioMixer* audioMixer = nullptr;

  /// The button's action.
  void SetSoundOnClick();

 private:
  void OnEnable() override;
  void ShowState(bool soundOn);
};

}  // namespace eggfall
