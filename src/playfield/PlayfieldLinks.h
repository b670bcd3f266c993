#pragma once

#include <string_view>

namespace eggfall {

class GameObject;

/// The few calls the play field makes into the screens, the sound and the
/// game services. Each one does nothing when its manager is not in the scene
/// (tests that build only the play field), so the rules read the same
/// either way.
namespace playfield_links {

void PlaySound(std::string_view name);
void SetScoreText(int score);
void SetComboText(int comboMeter);
void SetComboFill(float fraction);

/// The six score achievements, in window order.
enum class ScoreAchievement {
  OrdinaryEgg,
  NonordinaryEgg,
  PinkyEgg,
  PurpyEgg,
  GoldyEgg,
  MotherOfEggs
};
void UnlockAchievement(ScoreAchievement which);

/// The look of the announcement's per-character text animation.
enum class TextLook { Swing, Wobble };
/// Sets the text effect on `object` (if it has one) to `look`.
void SetTextEffect(GameObject* object, TextLook look);

}  // namespace playfield_links
}  // namespace eggfall
