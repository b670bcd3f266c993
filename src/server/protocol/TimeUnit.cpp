/*
 * Maps units to their wire names and back through one table whose index is the unit's wire number.
 */
#include "server/protocol/TimeUnit.h"

#include <array>

namespace eggfall {
namespace {

// Order must follow the enum: HOURS is 3 and so stands fourth.
constexpr std::array<std::string_view, 7> kNames{"MILISECONDS", "SECONDS", "MINUTES", "HOURS",
                                                 "DAYS",        "MONTHS",  "YEARS"};

}  // namespace

std::string_view TimeUnitName(TimeUnit unit) {
  // The range check comes first because an unknown number would index outside the table.
  return IsKnownTimeUnit(unit) ? kNames[static_cast<int>(unit)] : std::string_view();
}

std::optional<TimeUnit> TimeUnitFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) {
      return static_cast<TimeUnit>(i);
    }
  }
  return std::nullopt;
}

bool IsKnownTimeUnit(TimeUnit unit) {
  int number = static_cast<int>(unit);
  return number >= 0 && number < static_cast<int>(kNames.size());
}

}  // namespace eggfall
