#pragma once

#include <string>

#include "platform/core/Component.h"

namespace eggfall {

class UiText;

/// A countdown label: every enable counts `timer` seconds down, writes the
/// time left each frame (shown one second ahead, so 3 s read 3, 2, 1), can
/// hold the game's time scale at 0 while it counts, and hides its object
/// when it runs out ("<timer script> Time has run out!").
///
/// A timer that freezes time must count real time (`scaled` false): game
/// time stands still at time scale 0, so a scaled freezing timer never ends.
class Timer final : public ComponentBase<Timer> {
 public:
  enum class TimeFormats { MINUTES_AND_SECONDS = 0, MINUTES = 1, SECONDS = 2 };

  bool scaled = true;
  bool freezeTime = false;
  float timer = 3;
  bool timerIsRunning = false;
  UiText* timeText = nullptr;
  TimeFormats timeFormat = TimeFormats::MINUTES_AND_SECONDS;

  float timeRemaining() const { return timeRemaining_; }
  /// The label text for `remaining` seconds, or false when the label keeps
  /// its text (a whole minute, an unknown format).
  static bool FormatTime(float remaining, TimeFormats format, std::string& out);

 private:
  void OnEnable() override;
  void OnFrame() override;
  void RemapReferences(const CloneMap& map) override;

  float timeRemaining_ = 3;
};

}  // namespace eggfall
