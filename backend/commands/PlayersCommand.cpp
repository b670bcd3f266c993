/*
 * Validates the command line, then has the storage drop one player's key, so a bad command line
 * returns 2 without opening the database.
 */
#include "PlayersCommand.h"

#include <ostream>

#include "PrintableText.h"

namespace eggfall::backend {

int Players(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.words.size() < 2 || options.words[1] != "reset-key") {
    err << "eggfall-server: players needs reset-key\n";
    return 2;
  }
  auto id = options.Get("--id");
  if (!id || id->empty()) {
    err << "eggfall-server: players reset-key needs --id\n";
    return 2;
  }
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  // The storage gets the id as typed; only the messages show it escaped.
  if (!storage->ResetPlayerKey(*id)) {
    err << "eggfall-server: no key is registered for " << Printable(*id) << "\n";
    return 2;
  }
  out << "The key of " << Printable(*id)
      << " is forgotten; the next run ticket for it registers a new one\n";
  return 0;
}

}  // namespace eggfall::backend
