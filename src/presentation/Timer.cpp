/*
 * Runs a countdown that starts over on each enable and ends by hiding its own object. OnFrame
 * subtracts the frame's time and sends the rest through FormatTime to the label. Once a frame
 * begins with no time left, it sets the time scale back to 1 if it was freezing the game, then
 * stops.
 */
#include "presentation/Timer.h"

#include <cmath>
#include <cstdio>

#include "platform/core/FrameTime.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

void Timer::RemapReferences(const CloneMap& map) {
  map.Remap(timeText);
}

void Timer::OnEnable() {
  timerIsRunning = true;
  timeRemaining_ = timer;
}

bool Timer::FormatTime(float remaining, TimeFormats format, std::string& out) {
  // Shown one second ahead: 3 s read 3, 2, 1 and never 0.
  const float shown = remaining + 1;
  // For example, 75.5 s left is shown as 76.5, which gives 1 minute and 16 seconds, or "01:16".
  const float minutes = std::floor(shown / 60);
  const float seconds = std::floor(std::fmod(shown, 60.0f));
  // This applies to every format: at 59 s left, `shown` is 60 and `seconds` is 0, so the label
  // keeps its previous text.
  if (seconds == 0)
    return false;  // a whole minute is never shown as mm:00
  char buffer[32];
  switch (format) {
    case TimeFormats::MINUTES_AND_SECONDS:
      std::snprintf(buffer, sizeof buffer, "%02.0f:%02.0f", minutes, seconds);
      break;
    case TimeFormats::MINUTES:
      std::snprintf(buffer, sizeof buffer, "%.0f", minutes);
      break;
    case TimeFormats::SECONDS:
      std::snprintf(buffer, sizeof buffer, "%.0f", seconds);
      break;
    default:
      return false;
  }
  out = buffer;
  return true;
}

void Timer::OnFrame() {
  if (!timerIsRunning)
    return;
  if (timeRemaining_ > 0) {
    timeRemaining_ -= scaled ? time().deltaTime : time().unscaledDeltaTime;
    if (freezeTime)
      scene().SetTimeScale(0);
    // The subtraction may overshoot. At -0.2 s left, `shown` is 0.8 and `seconds` is 0, so the
    // last text stays.
    std::string text;
    if (timeText && FormatTime(timeRemaining_, timeFormat, text))
      timeText->text = text;
    return;
  }
  if (freezeTime)
    scene().SetTimeScale(1);
  log().Info("<timer script> Time has run out!");
  gameObject().SetActive(false);
  timerIsRunning = false;
  timeRemaining_ = 0;
}

}  // namespace eggfall
