#pragma once

#include <string>

namespace eggfall {

// The time text of the notification requests in the culture-neutral form:
// hours, minutes and seconds with two digits each, then the millisecond
// without leading zeros, all joined by colons (14:05:09 and 7 ms give
// "14:05:09:7").
std::string FormatTimeText(int hour, int minute, int second, int millisecond);

// The time text for the device's current local time. Each call reads the clock,
// so a request must call it once and use the same text for signing and the URL.
std::string TimeTextNow();

}  // namespace eggfall
