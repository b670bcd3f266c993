#pragma once

#include <iosfwd>

#include "CommandLineOptions.h"

namespace eggfall::backend {

// `notifications add|list|remove`: manages the notifications the game shows.
// Returns the process exit status: 2 for a bad command line, 1 when the
// database fails or the notification to add exists or to remove does not.
int Notifications(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace eggfall::backend
