#pragma once

#include <cstdint>
#include <optional>

#include "game/NotificationAndroid.h"
#include "platform/device/Device.h"

namespace eggfall {

/// `from` plus `count` units, on the wall clock of the device. Days are 24
/// hours; months and years are calendar steps that keep the day of the
/// month, or take the target month's last day where it is shorter (31
/// January plus one month is the last day of February; 29 February plus one
/// year is 28 February). nullopt for a unit outside the seven, or a result
/// outside the years 1 to 9999.
std::optional<LocalDateTime> AddTime(const LocalDateTime& from, NotificationTimeFormat unit,
                                     std::int64_t count);

}  // namespace eggfall
