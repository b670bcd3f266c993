#pragma once

#include <iosfwd>

#include "CommandLineOptions.h"

namespace eggfall::backend {

// `players reset-key --id ID`: forgets the key registered for a player (a
// lost or reset device), so the next run ticket for the id registers the
// key that asks. Prints what it did. Returns the exit status: 2 for a bad
// command line or an id with no key, 1 when the database fails.
int Players(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace eggfall::backend
