#pragma once

#include <iosfwd>

#include "CommandLineOptions.h"

namespace eggfall::backend {

// `reports list [--kind sent|clicked] [--limit N]`: prints the latest
// notification reports, oldest first, one tab-separated line each. Returns the
// process exit status: 2 for a bad command line, 1 when the database fails.
int Reports(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace eggfall::backend
