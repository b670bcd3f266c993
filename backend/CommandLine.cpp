/*
 * Turns the program's arguments into one command run and an exit status. RunCommandLine has
 * ParseOptions split the arguments, settles malformed input and help, and then lets the first word
 * choose Serve, Notifications or Reports. The chosen command gets the parsed options and both
 * streams, and its return value becomes the status. Here 2 stands for wrong usage and 1 for a
 * command that threw.
 */
#include "backend/CommandLine.h"

#include <iostream>

#include "backend/CommandLineOptions.h"
#include "backend/NotificationsCommand.h"
#include "backend/ReportsCommand.h"
#include "backend/ServeCommand.h"

namespace eggfall::backend {

std::string HelpText() {
  return R"(eggfall-server: the Eggfall game server

Usage:
  eggfall-server serve --listen HOST:PORT --database DB [options]
  eggfall-server notifications add --database DB --id N --title-en TEXT --desc-en TEXT
        [--title-tr TEXT --desc-tr TEXT] --unit UNIT --delay N
        [--small-icon NAME] [--large-icon NAME] [--deletable | --undeletable]
  eggfall-server notifications list --database DB
  eggfall-server notifications remove --database DB --id N
  eggfall-server reports list --database DB [--kind sent|clicked] [--limit N]
  eggfall-server --help

Database (DB):
  sqlite:PATH            one SQLite file (created if missing), for one server process
  postgresql://...       a PostgreSQL connection URI, for one or many server processes

serve options:
  --listen HOST:PORT     where to listen (default 127.0.0.1:8080; port 0 picks a free one)
  --key-file FILE        file holding the key shared with the game (trailing newline ignored);
                         without it the key is read from EGGFALL_SERVER_KEY. There is no
                         built-in key: without one the server does not start.
  --threads N            request threads; each open keep-alive connection holds one (default 64)
  --access-log TARGET    "-" for standard error (default), a file to append to, or "off"
  --page-limit N         most rows one leaderboard page returns (default 100)
  --read-database URI    a PostgreSQL read replica for the leaderboard's names (the page's
                         rows and the own line); repeat it for several, used in turn.
                         Writes and ranks always come from --database.

The server prints "eggfall-server listening on http://HOST:PORT" when it is ready and
stops on SIGINT or SIGTERM.

Notification units: MILISECONDS SECONDS MINUTES HOURS DAYS MONTHS YEARS. Notifications are
deletable unless --undeletable is given; Turkish texts default to the English ones.
)";
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
  Options options = ParseOptions(arguments);
  // Comes before the help check, so "--help --help" is reported as an option given twice.
  if (!options.error.empty()) {
    err << "eggfall-server: " << options.error << "\n";
    return 2;
  }
  // "serve --help" prints to out and returns 0 without starting the server. Options without a
  // command word, such as "--threads 8", print the same text to err and return 2.
  if (options.Has("--help") || options.words.empty()) {
    (options.words.empty() && !options.Has("--help") ? err : out) << HelpText();
    return options.Has("--help") ? 0 : 2;
  }
  const std::string& command = options.words[0];
  try {
    if (command == "serve") {
      return Serve(options, out, err);
    }
    if (command == "notifications") {
      return Notifications(options, out, err);
    }
    if (command == "reports") {
      return Reports(options, out, err);
    }
  } catch (const std::exception& error) {
    // Prints what() unchanged, which is why OpenFromOptions handles its own failures and removes
    // passwords first.
    err << "eggfall-server: " << error.what() << "\n";
    return 1;
  }
  err << "eggfall-server: unknown command '" << command << "' (see --help)\n";
  return 2;
}

}  // namespace eggfall::backend
