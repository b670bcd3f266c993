/*
 * Formats a clock reading as colon-joined text; TimeTextNow takes the reading in local time and
 * passes its parts to FormatTimeText.
 */
#include "server/protocol/TimeText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace eggfall {

std::string FormatTimeText(int hour, int minute, int second, int millisecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%d", hour, minute, second, millisecond);
  return text;
}

std::string TimeTextNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Taken from the same reading as the seconds, so the two belong together: 1500 ms since the
  // epoch gives second 1 and 500 here.
  auto millisecond =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return FormatTimeText(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millisecond));
}

}  // namespace eggfall
