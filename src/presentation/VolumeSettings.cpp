/*
 * Toggles the stored sound setting and shows it on a button. SetSoundOnClick flips the flag first,
 * then derives the mixer level and the picture from the new value; OnEnable redraws the picture
 * without touching the mixer.
 */
#include "presentation/VolumeSettings.h"

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/audio/Audio.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

namespace {
// Null without a game manager or its data; callers then change nothing.
GameData* Record() {
  return GameManager::Instance ? GameManager::Instance->gameData : nullptr;
}
}  // namespace

void VolumeSettings::ShowState(bool soundOn) {
  if (soundButtonImage)
    soundButtonImage->sprite = soundOn ? soundOnSprite : soundOffSprite;
}

void VolumeSettings::OnEnable() {
  if (const GameData* record = Record())
    ShowState(record->soundOn);
}

void VolumeSettings::SetSoundOnClick() {
  GameData* record = Record();
  if (!record)
    return;
  record->soundOn = !record->soundOn;
  if (audioMixer)
    audioMixer->SetFloat("volume", record->soundOn ? 0.0f : -80.0f);
  ShowState(record->soundOn);
}

}  // namespace eggfall
