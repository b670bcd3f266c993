#pragma once

#include "scene/RunOptions.h"

namespace eggfall {

class Log;
class Settings;

/// `eggfall --deliver-notifications`: shows every notification that fell due
/// while the game was closed, then waits (up to `kDeliveryWaitSeconds`)
/// for as long as the desktop keeps any of them (an expired popup in the
/// desktop's history counts; dismissed or closed ones do not), showing what
/// falls due meanwhile. "Play" on one replaces this process with the game
/// started through it (`--notification-id N`, with this run's --settings,
/// --headless and --frames). One that no service took stays due for the
/// next run. Returns the exit code.
int DeliverNotifications(const RunOptions& options, const Settings& settings, Log& log);

/// The longest a delivery run waits for the player (a day); the timer's
/// next run then takes over.
inline constexpr double kDeliveryWaitSeconds = 24 * 60 * 60;

}  // namespace eggfall
