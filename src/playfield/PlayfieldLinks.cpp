#include "playfield/PlayfieldLinks.h"

#include "platform/GameObject.h"
#include "services/GPGSIds.h"
#include "services/PlayService.h"

namespace eggfall::playfield_links {

// Screens and sound land in their own folder; until they do, those calls have
// nowhere to go.
void PlaySound(std::string_view name) {
  (void)name;
}
void SetScoreText(int score) {
  (void)score;
}
void SetComboText(int comboMeter) {
  (void)comboMeter;
}
void SetComboFill(float fraction) {
  (void)fraction;
}
void UnlockAchievement(ScoreAchievement which) {
  (void)which;
}
void SetTextEffect(GameObject* object, TextLook look) {
  (void)object;
  (void)look;
}

}  // namespace eggfall::playfield_links
