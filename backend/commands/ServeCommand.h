#pragma once

#include <iosfwd>

#include "CommandLineOptions.h"

namespace eggfall::backend {

// `serve`: opens the storage, loads the rank index and serves until SIGINT or
// SIGTERM. Returns the process exit status: 2 for a bad command line, 1 when
// the database, the leaderboard or the listening socket fails.
int Serve(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace eggfall::backend
