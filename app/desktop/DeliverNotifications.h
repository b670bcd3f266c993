#pragma once

#include "scene/RunOptions.h"

namespace eggfall {

class Log;
class Settings;

/// `eggfall --deliver-notifications`: shows every notification that fell due
/// while the game was closed, then waits (up to `kDeliveryWaitSeconds`)
/// while any of them is on show. "Play" on one replaces this process with
/// the game started through it (`--notification-id N`, with this run's
/// --settings, --headless and --frames). Returns the exit code.
int DeliverNotifications(const RunOptions& options, const Settings& settings, Log& log);

/// How long a delivery run waits for the player; the timer's next run
/// shows whatever fell due meanwhile.
inline constexpr double kDeliveryWaitSeconds = 600;

}  // namespace eggfall
