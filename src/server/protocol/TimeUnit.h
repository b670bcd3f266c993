#pragma once

#include <optional>
#include <string_view>

namespace eggfall {

// The unit of a notification's delay, with its wire number. The names are
// part of the wire format ("MILISECONDS" has one L).
enum class TimeUnit : int {
  MILISECONDS = 0,
  SECONDS = 1,
  MINUTES = 2,
  HOURS = 3,
  DAYS = 4,
  MONTHS = 5,
  YEARS = 6,
};

// The wire name of a unit in 0..6; empty for any other number.
std::string_view TimeUnitName(TimeUnit unit);

// The unit with exactly this name (letter case must match).
std::optional<TimeUnit> TimeUnitFromName(std::string_view name);

// Whether `unit` is one of the seven named units (a unit read from its number
// may be any 32-bit value).
bool IsKnownTimeUnit(TimeUnit unit);

}  // namespace eggfall
