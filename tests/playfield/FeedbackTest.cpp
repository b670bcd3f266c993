// What the play field shows and plays: sounds by name, the game screen's
// score, combo text and combo fill, the announcement's text effects and
// countdown, and the effects that remove or hide themselves.
#include <gtest/gtest.h>

#include <string>

#include "PlayfieldWorld.h"
#include "platform/audio/Audio.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/AudioManager.h"
#include "presentation/TextEffect.h"
#include "presentation/Timer.h"
#include "presentation/UI_Manager.h"

namespace eggfall::test {
namespace {

// The sound table is filled from these names, so a sound checked through Played has to be listed
// here.
const char* const kSounds[] = {"GrabEgg",  "GrabBomb",   "LostCombo", "Freeze",   "Frenzy",
                               "BombRain", "BombStrike", "GrowDown",  "Lazyness", "Drunky"};

// Adds a game screen and a sound table to the play field, so a test can trigger a contact or event
// and read back the shown text, fill and play counts.
class Feedback : public ::testing::Test {
 protected:
  // Set while the world below builds its scene, so declared before it.
  UI_Manager* ui_ = nullptr;
  // The screen and sounds are added while the scene is being built, so they are in place before
  // the world runs its first frame.
  PlayfieldWorld w{[this](Scene& sc) {
    GameObject& ui = sc.CreateObject("UI");
    ui_ = &ui.AddComponent<UI_Manager>();
    ui_->gameUI_ScoreText = &sc.CreateObject("Score", &ui).AddComponent<UiText>();
    ui_->gameUI_ComboText = &sc.CreateObject("Combo", &ui).AddComponent<UiText>();
    ui_->gameUI_ComboImage = &sc.CreateObject("ComboFill", &ui).AddComponent<UiImage>();
    auto& audio = sc.CreateObject("AudioManager").AddComponent<AudioManager>();
    for (const char* name : kSounds) {
      Sound s;
      s.name = name;
      audio.sounds.push_back(s);
    }
  }};

  // Counts plays since the scene was built, so a test with several triggers compares running
  // totals. The name must be in the table, because the result of Find is used without a null
  // check.
  int Played(const char* name) { return AudioManager::Instance->Find(name)->source->playCount(); }
  Obstacle& Falling(ObjectPool& pool) {
    Obstacle& o = w.Release(pool);
    w.Run(1);
    return o;
  }
  void Touch(Obstacle& o, GameObject& other) {
    w.scene->DispatchTriggerContact(o.gameObject(), other);
  }
  TextEffect::EffectType NameLook() {
    return w.spawner->eventNameText->gameObject().GetComponent<TextEffect>()->effectType;
  }
  TextEffect::EffectType CountdownLook() {
    return w.spawner->eventCountdown->GetComponent<TextEffect>()->effectType;
  }
};

TEST_F(Feedback, CaughtEggPlaysAndShowsScoreAndProgress) {
  w.gm->score = 40;
  w.gm->comboMeter = 7;
  w.gm->comboCounter = 2;
  Touch(Falling(w.spawner->eggPool), *w.player);
  EXPECT_EQ(Played("GrabEgg"), 1);
  EXPECT_EQ(ui_->gameUI_ScoreText->text, "47");
  // The catch raises the counter from 2 to 3 and the meter is 7, so the bar is filled to 3/7.
  EXPECT_FLOAT_EQ(ui_->gameUI_ComboImage->fillAmount, 3.0f / 7.0f);
}

TEST_F(Feedback, CaughtTrapCutsTheComboOnScreenAndItsExplosionGoes) {
  w.gm->comboMeter = 16;
  w.gm->comboCounter = 4;
  // Starts the bar part full, so that reading 0 later proves the trap emptied it.
  ui_->gameUI_ComboImage->fillAmount = 0.25f;
  Touch(Falling(w.spawner->trapPool), *w.player);
  EXPECT_EQ(Played("GrabBomb"), 1);
  EXPECT_EQ(ui_->gameUI_ComboText->text, "x11");
  EXPECT_FLOAT_EQ(ui_->gameUI_ComboImage->fillAmount, 0);
  w.Run(1);
  EXPECT_NE(w.scene->Find("Explosion(Clone)"), nullptr);
  w.RunSeconds(0.7f);
  EXPECT_EQ(w.scene->Find("Explosion(Clone)"), nullptr) << "the explosion removes itself";
}

TEST_F(Feedback, MissedEggSoundsTheLostComboOnlyFromSixteen) {
  struct Case {
    int meter;
    int lostComboSounds;
    const char* comboText;
  };
  // Adds up the expected plays over both passes, since playCount is not reset: it stays at 1 after
  // the silent second miss.
  int sounds = 0;
  for (Case c : {Case{16, 1, "x11"}, Case{15, 0, "x1"}}) {
    w.gm->comboMeter = c.meter;
    Touch(Falling(w.spawner->eggPool), w.Ground());
    sounds += c.lostComboSounds;
    EXPECT_EQ(Played("LostCombo"), sounds) << c.meter;
    EXPECT_EQ(ui_->gameUI_ComboText->text, c.comboText) << c.meter;
  }
}

TEST_F(Feedback, EachEventPlaysItsSoundAtItsStart) {
  struct Case {
    int event;
    const char* sound;
  };
  const Case cases[] = {{Spawner::FROZEN_EGGS, "Freeze"},    {Spawner::EGG_FRENZY, "Frenzy"},
                        {Spawner::BOMB_RAIN, "BombRain"},    {Spawner::GROW_DOWN, "GrowDown"},
                        {Spawner::LAZYNESS, "Lazyness"},     {Spawner::DRUNKY, "Drunky"},
                        {Spawner::BOMB_STRIKE, "BombStrike"}};
  // The events are started one after another without waiting, so they overlap. Each still plays
  // its own sound exactly once.
  for (const Case& c : cases) {
    w.spawner->StartEvent(c.event);
    EXPECT_EQ(Played(c.sound), 1) << c.sound;
  }
}

TEST_F(Feedback, AnnouncementCountsDownThenHidesAndDrunkySetsTheTextLooks) {
  w.gm->score = 500;
  EXPECT_EQ(NameLook(), TextEffect::EffectType::SWING);
  // DrawEvent only announces an ordinary event here; bombRain is checked once the three-second
  // countdown has passed.
  w.spawner->DrawEvent(30);  // Bomb Rain
  GameObject& countdown = *w.spawner->eventCountdown;
  ASSERT_TRUE(countdown.activeSelf());
  auto* seconds = countdown.GetComponent<Timer>()->timeText;
  w.Run(1);
  EXPECT_EQ(seconds->text, "3");
  // About 1.5 seconds have passed and slightly less than 1.5 remain, which the label rounds up to
  // 2.
  w.RunSeconds(1.5f);
  EXPECT_EQ(seconds->text, "2");
  w.RunSeconds(1.6f);
  EXPECT_FALSE(countdown.activeSelf()) << "the countdown hides itself after its three seconds";
  EXPECT_TRUE(w.spawner->bombRain);
  EXPECT_TRUE(w.world.log.Contains("<timer script> Time has run out!"));

  // Drunky's announcement swings both labels, its start wobbles them, and
  // later announcements keep the last look.
  w.spawner->eventNameText->gameObject().GetComponent<TextEffect>()->effectType =
      TextEffect::EffectType::WOBBLE;
  // Both labels are set to WOBBLE by hand, so finding SWING next can only be the work of Drunky's
  // announcement.
  countdown.GetComponent<TextEffect>()->effectType = TextEffect::EffectType::WOBBLE;
  w.spawner->DrawEvent(72);
  EXPECT_EQ(NameLook(), TextEffect::EffectType::SWING);
  EXPECT_EQ(CountdownLook(), TextEffect::EffectType::SWING);
  // Runs past the three-second countdown, so the event has started and switched both labels back
  // to WOBBLE.
  w.RunSeconds(3.1f);
  EXPECT_TRUE(w.spawner->drunky);
  EXPECT_EQ(NameLook(), TextEffect::EffectType::WOBBLE);
  EXPECT_EQ(CountdownLook(), TextEffect::EffectType::WOBBLE);
  w.spawner->DrawEvent(44);  // Grow Down
  EXPECT_EQ(NameLook(), TextEffect::EffectType::WOBBLE);
}

TEST_F(Feedback, FrenzySideEffectsHideThemselvesAfterTheFrenzyAndItsTail) {
  w.spawner->StartEvent(Spawner::EGG_FRENZY);
  GameObject& left = *w.spawner->eggFrenzyEffectLeft;
  EXPECT_TRUE(left.activeSelf());
  // Twelve seconds is still inside the frenzy's ten plus its 2.5-second tail, so the effects must
  // show; one second later both must be gone.
  w.RunSeconds(12.0f);
  EXPECT_TRUE(left.activeSelf());
  w.RunSeconds(1.0f);
  EXPECT_FALSE(left.activeSelf());
  EXPECT_FALSE(w.spawner->eggFrenzyEffectRight->activeSelf());
  // Its time has to start afresh when it is shown again. If the old elapsed time carried over, the
  // effect would hide within the next second.
  left.SetActive(true);
  w.RunSeconds(1.0f);
  EXPECT_TRUE(left.activeSelf()) << "shown again, it plays again";
}

}  // namespace
}  // namespace eggfall::test
