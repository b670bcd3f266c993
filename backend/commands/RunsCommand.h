#pragma once

#include <iosfwd>

#include "CommandLineOptions.h"

namespace eggfall::backend {

// `runs list [--failed] [--limit N]`: prints the latest uploaded runs, oldest
// first, one tab-separated line each: run id, upload time (UTC), status,
// user id, claimed score, verified score ("-" when none), frames, record
// bytes, verification time ("-" while queued), digest, error. Returns the
// process exit status: 2 for a bad command line, 1 when the database fails.
int Runs(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace eggfall::backend
