/*
 * Turns the program's arguments into an Options value and runs the command they name.
 * RunCommandLine answers the general help and version requests itself, finds the command in the
 * Commands() table, and builds a CLI11 parser from that command's options. PreCheck looks at the
 * words before CLI11 does. What was given is then copied into Options and passed to Serve,
 * Notifications, Runs, Players or Reports. Exit status 2 means a usage error and 1 an exception
 * from the command; otherwise the command's own status is returned.
 */
#include "CommandLine.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string_view>
#include <utility>

#include "CommandLineOptions.h"
#include "NotificationsCommand.h"
#include "PlayersCommand.h"
#include "ReportsCommand.h"
#include "RunsCommand.h"
#include "ServeCommand.h"

#ifndef EGGFALL_VERSION
// Used when the build defines no version.
#define EGGFALL_VERSION "unknown"
#endif

namespace eggfall::backend {
namespace {

// How often an option may appear and what it takes: Value once with a value, Flag once without
// one, List repeatedly with one value each time.
enum class Kind { Value, Flag, List };

// What a value option's help shows it takes: a number is "N", seconds "S",
// megabytes "MB"; everything else names what it is.
const char* ValueLabel(std::string_view option, std::string_view help) {
  // The same option name means a number for notifications and a text for players, so the help text
  // decides. Rewording the help of the players command without the word player would turn its
  // label back into N.
  if (option == "--id" && help.find("player") != std::string_view::npos) {
    return "ID";
  }
  static const std::pair<std::string_view, const char*> kLabels[] = {
      {"--listen", "HOST:PORT"}, {"--database", "DB"},       {"--database-file", "FILE"},
      {"--key-file", "FILE"},    {"--access-log", "TARGET"}, {"--public-url", "URL"},
      {"--public-name", "NAME"}, {"--read-database", "URI"}, {"--trusted-proxy", "ADDR"},
      {"--header-timeout", "S"}, {"--idle-timeout", "S"},    {"--ticket-lifetime", "S"},
      {"--disk-reserve", "MB"},  {"--kind", "KIND"},         {"--unit", "UNIT"},
      {"--title-en", "TEXT"},    {"--title-tr", "TEXT"},     {"--desc-en", "TEXT"},
      {"--desc-tr", "TEXT"},     {"--small-icon", "ICON"},   {"--large-icon", "ICON"},
  };
  // The pointers returned are string literals, so they stay valid for the parser that keeps using
  // them.
  for (const auto& [name, label] : kLabels) {
    if (name == option) {
      return label;
    }
  }
  return "N";
}

// The name includes its dashes and is also the key under which the value ends up in Options, so
// the commands look up --database and not database.
struct OptionDef {
  const char* name;
  Kind kind;
  const char* help;
};

// The words are what the user types to choose the command, for instance notifications followed by
// add; the options belong to this command alone.
struct CommandDef {
  std::vector<std::string> words;
  const char* summary;
  std::vector<OptionDef> options;
};

// Shared by all commands in the table, so that the database is named the same way everywhere.
const OptionDef kDatabase{"--database", Kind::Value, "sqlite:PATH or a postgresql:// URI"};
const OptionDef kDatabaseFile{"--database-file", Kind::Value,
                              "file holding the database location (keeps a password out of ps)"};

// The table drives parsing, the checks in PreCheck and each command's own help. The general text
// in HelpText is written by hand, so a new or changed option has to be edited there as well. The
// defaults mentioned are only words for the reader: an option that is not given is passed on as
// absent.
const std::vector<CommandDef>& Commands() {
  static const std::vector<CommandDef> commands = {
      {{"serve"},
       "Serve the game",
       {{"--listen", Kind::Value, "HOST:PORT to listen on (default 127.0.0.1:8080)"},
        kDatabase,
        kDatabaseFile,
        {"--key-file", Kind::Value, "file holding the shared key (mode 0600 or stricter)"},
        {"--threads", Kind::Value, "worker threads for storage calls (default 64)"},
        {"--io-threads", Kind::Value,
         "threads that move the connections' bytes (default: one per CPU)"},
        {"--access-log", Kind::Value, "\"-\" standard output (default), a file, or \"off\""},
        {"--page-limit", Kind::Value, "most rows one leaderboard page returns (default 100)"},
        {"--around-limit", Kind::Value,
         "most rows above and below a player in the around-me page (default 10, at most 50)"},
        {"--read-database", Kind::List, "a PostgreSQL read replica; repeat for several"},
        {"--public-url", Kind::Value, "base URL players reach the server at, for picture URLs"},
        {"--public-name", Kind::List,
         "a Host name players reach the server by; others get 421 (repeat for several)"},
        {"--web-root", Kind::Value, "folder of the game's browser page, served at /play/"},
        {"--write-rate", Kind::Value, "writes a second per player, 0 for no limit (default 5)"},
        {"--write-burst", Kind::Value, "writes a player may send at once (default 30)"},
        {"--address-write-rate", Kind::Value,
         "writes a second per address (IPv6: per /64), 0 for none (default 50)"},
        {"--address-write-burst", Kind::Value, "writes an address may send at once (default 300)"},
        {"--trusted-proxy", Kind::List,
         "address of a proxy whose X-Real-IP or X-Forwarded-For names the client"},
        {"--max-connections", Kind::Value, "open connections at most (default 16384)"},
        {"--header-timeout", Kind::Value, "seconds a request may take to arrive (default 10)"},
        {"--idle-timeout", Kind::Value, "seconds a quiet keep-alive connection stays (default 60)"},
        {"--require-proof", Kind::Flag,
         "best scores reach the board only through verified, non-bot runs"},
        {"--verify-threads", Kind::Value,
         "threads replaying uploaded runs (default 2 on PostgreSQL; 1 on SQLite)"},
        {"--ticket-lifetime", Kind::Value,
         "seconds a run ticket waits for its run's upload (default 7200)"},
        {"--disk-reserve", Kind::Value,
         "MB kept free beside a SQLite database for a full disk (default 64)"},
        {"--max-queued-runs", Kind::Value,
         "runs waiting for verification at most, everybody's (default 2000)"}}},
      {{"notifications", "add"},
       "Add a notification",
       {kDatabase,
        kDatabaseFile,
        {"--id", Kind::Value, "notification id"},
        {"--title-en", Kind::Value, "English title"},
        {"--desc-en", Kind::Value, "English text"},
        {"--title-tr", Kind::Value, "Turkish title (default: the English one)"},
        {"--desc-tr", Kind::Value, "Turkish text (default: the English one)"},
        {"--unit", Kind::Value, "MILISECONDS SECONDS MINUTES HOURS DAYS MONTHS YEARS"},
        {"--delay", Kind::Value, "delay in units"},
        {"--small-icon", Kind::Value, "small icon resource"},
        {"--large-icon", Kind::Value, "large icon resource"},
        {"--deletable", Kind::Flag, "replaced at every start of the game (the default)"},
        {"--undeletable", Kind::Flag, "kept across starts of the game"}}},
      {{"notifications", "list"}, "List the notifications", {kDatabase, kDatabaseFile}},
      {{"notifications", "remove"},
       "Remove a notification",
       {kDatabase, kDatabaseFile, {"--id", Kind::Value, "notification id"}}},
      {{"reports", "list"},
       "List notification reports",
       {kDatabase,
        kDatabaseFile,
        {"--kind", Kind::Value, "sent or clicked"},
        {"--limit", Kind::Value, "most rows (default 100)"}}},
      {{"players", "reset-key"},
       "Forget a player's registered key (a lost device)",
       {kDatabase, kDatabaseFile, {"--id", Kind::Value, "the player's id"}}},
      {{"runs", "list"},
       "List uploaded runs and their verification",
       {kDatabase,
        kDatabaseFile,
        {"--failed", Kind::Flag, "only the runs whose verification failed"},
        {"--suspect", Kind::Flag, "only the runs played beyond what a person can do, with why"},
        {"--limit", Kind::Value, "most rows (default 100)"}}},
  };
  return commands;
}

// Cuts off an attached value: --limit=5 gives --limit. Without an equals sign find returns npos
// and the whole argument comes back.
std::string NameOf(const std::string& argument) {
  return argument.substr(0, argument.find('='));
}

// Checks CLI11 does not make as we want them: an option without its value at
// the end, and a single option given twice.
std::string PreCheck(const CommandDef& command, const std::vector<std::string>& rest) {
  // Counts only Value and Flag options, because List options may be repeated.
  std::map<std::string, int> seen;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    std::string name = NameOf(rest[i]);
    auto found = std::find_if(command.options.begin(), command.options.end(),
                              [&](const OptionDef& o) { return name == o.name; });
    // Words the command does not know are passed over here and left to CLI11 to judge.
    if (found == command.options.end()) {
      continue;
    }
    // An option without an equals sign takes the following word as its value. With --limit 5 the
    // index moves past the 5; with --limit=5 it stays.
    if (found->kind != Kind::Flag && rest[i].find('=') == std::string::npos) {
      if (i + 1 >= rest.size()) {
        return "option " + name + " needs a value";
      }
      // Skipping the value keeps it from being counted as an option when it happens to look like
      // one.
      ++i;
    }
    // The count is raised before it is compared, so the second occurrence is the one that fails.
    // This holds for flags too, and --limit 5 --limit=6 counts as two.
    if (found->kind != Kind::List && ++seen[name] > 1) {
      return "option " + name + " given twice";
    }
  }
  return {};
}

}  // namespace

// The text for the whole program, shown for --help and when no arguments are given. Help for a
// single command comes from CLI11 and the Commands() table instead.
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
  eggfall-server runs list --database DB [--failed] [--limit N]
  eggfall-server players reset-key --database DB --id ID
  eggfall-server --help | -h        this text; COMMAND --help for one command's options
  eggfall-server --version

Database (DB):
  sqlite:PATH            one SQLite file (created if missing), for one server process
  postgresql://...       a PostgreSQL connection URI, for one or many server processes
  Instead of --database: --database-file FILE (its first line) or EGGFALL_DATABASE_URL,
  which keep a password out of the process list.

serve options:
  --listen HOST:PORT     where to listen (default 127.0.0.1:8080; port 0 picks a free one)
  --key-file FILE        file holding the key shared with the game (trailing newline ignored;
                         refused when group or others may read it); without it the key is
                         read from EGGFALL_SERVER_KEY. There is no built-in key: without one
                         the server does not start.
  --threads N            worker threads for storage calls (default 64)
  --io-threads N         threads that move the connections' bytes (default: one per CPU)
  --access-log TARGET    "-" for standard output (default), a file to append to (reopened on
                         SIGHUP, for logrotate), or "off"
  --page-limit N         most rows one leaderboard page returns (default 100)
  --around-limit N       most rows above and below a player that the page around them
                         returns (default 10, at most 50)
  --read-database URI    a PostgreSQL read replica for the leaderboard's names (the page's
                         rows and the own line); repeat it for several, used in turn.
                         Writes and ranks always come from --database.
  --public-url URL       where players reach this server ("https://game.example"), for the
                         picture URLs (default http:// and the listening address)
  --public-name NAME     a name players reach this server by ("game.example"); with it, a
                         request whose Host names none of them gets 421 (health and
                         readiness excepted); repeat it for several
  --write-rate N         logins, uploads, reports and runs a second per player (default 5;
                         0 turns every write limit off)
  --write-burst N        of those, how many a player may send at once (default 30)
  --address-write-rate N the same per address, an IPv6 address by its /64 (default 50;
                         0 off): many players may share one address
  --address-write-burst N
                         of those, how many an address may send at once (default 300)
  --trusted-proxy ADDR   a proxy in front (nginx) whose X-Real-IP header (or else the last
                         address of X-Forwarded-For) names the client; repeat it for several
  --max-connections N    open connections at most; past it 503 (default 16384)
  --header-timeout S     seconds a request may take to arrive; past it 408 (default 10)
  --idle-timeout S       seconds a quiet keep-alive connection is kept (default 60)
  --require-proof        a best score reaches the board only through an uploaded run that
                         the server replayed and found played by a person (verified, not
                         a bot run); plain score uploads still answer and are kept aside
                         as unverified. Without it the board takes plain uploads as always.
  --verify-threads N     threads replaying uploaded runs (default 2; on SQLite exactly 1)
  --ticket-lifetime S    seconds a run ticket waits for its run's upload (default 7200)
  --disk-reserve MB      room a SQLite database keeps beside it ("DATABASE-reserve") and
                         gives back when the disk fills, so writes resume once space
                         returns (default 64; 0 keeps none)
  --max-queued-runs N    runs waiting for verification at most, everybody's; past it 503
                         with Retry-After (default 2000; one player may have 4 waiting)

The server prints "eggfall-server listening on http://HOST:PORT" when it is ready and
stops on SIGINT or SIGTERM. It creates its files readable by its own user only. A start
on a disk that is full or cannot be read ends with exit status 74.

Runs: "runs list" shows the latest uploaded runs, oldest first: id, upload time, status
(queued, verified, failed, bot), user id, claimed score, verified score, frames, record
bytes, verification time, digest, error. --failed keeps the failed ones, which are kept
for the operator.

Notification units: MILISECONDS SECONDS MINUTES HOURS DAYS MONTHS YEARS. Notifications are
deletable unless --undeletable is given; Turkish texts default to the English ones.
)";
}

// The arguments start after the program's name. Output and errors go to the two streams passed in,
// so a caller can capture them.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
  // Nothing to do counts as a usage error, so the help goes to the error stream here, while an
  // explicit --help below goes to the normal output.
  if (arguments.empty()) {
    err << HelpText();
    return 2;
  }
  const std::string& first = arguments[0];
  if (first == "--help" || first == "-h") {
    out << HelpText();
    return 0;
  }
  if (first == "--version") {
    out << "eggfall-server " << EGGFALL_VERSION << "\n";
    return 0;
  }
  // Options are accepted only after the command words, so --database DB serve is refused here with
  // a message about the option.
  if (first.starts_with("-")) {
    err << "eggfall-server: unknown option '" << first << "' (see --help)\n";
    return 2;
  }
  // Checked apart from the table so that a misspelled command and a missing second word get
  // different messages. A new first word must be added here, to the hint below and to the dispatch
  // at the end, where anything not named runs Reports.
  if (first != "serve" && first != "notifications" && first != "reports" && first != "runs" &&
      first != "players") {
    err << "eggfall-server: unknown command '" << first << "' (see --help)\n";
    return 2;
  }
  const CommandDef* command = nullptr;
  for (const CommandDef& candidate : Commands()) {
    // The size comparison comes first because std::equal would otherwise read past the end of a
    // shorter argument list. No entry's words are the beginning of another's, so at most one entry
    // matches.
    if (candidate.words.size() <= arguments.size() &&
        std::equal(candidate.words.begin(), candidate.words.end(), arguments.begin())) {
      command = &candidate;
    }
  }
  // Reached with a known first word whose second word is missing or wrong, such as notifications
  // alone. The word serve matches by itself and does not get here.
  if (command == nullptr) {
    // Asking for help at this point is a success: the same hint goes to the normal output with
    // status 0 instead of to the error stream with 2.
    bool help = arguments.size() > 1 && (arguments[1] == "--help" || arguments[1] == "-h");
    (help ? out : err) << "eggfall-server: " << first << " needs "
                       << (first == "reports" || first == "runs" ? "list"
                           : first == "players"                  ? "reset-key"
                                                                 : "add, list or remove")
                       << "\n";
    return help ? 0 : 2;
  }
  // What follows the command words: notifications remove --id 3 leaves --id and 3.
  std::vector<std::string> rest(
      arguments.begin() + static_cast<std::ptrdiff_t>(command->words.size()), arguments.end());
  Options options;
  // Lets a handler that serves several commands, such as Notifications, tell which one was asked
  // for.
  options.words = command->words;
  // The full command, for example eggfall-server runs list, used in CLI11's help and in the hint
  // after a parse error.
  std::string name = "eggfall-server";
  for (const std::string& word : command->words) {
    name += " " + word;
  }
  CLI::App app(command->summary, name);
  app.allow_windows_style_options(false);
  // CLI11 writes into these vectors while it parses, so the map must outlive the parse. Its
  // elements stay in place as more are added, which keeps the earlier references valid.
  std::map<std::string, std::vector<std::string>> given;
  // The Option objects belong to app; the pointers are good for as long as it lives.
  std::map<std::string, CLI::Option*> declared;
  for (const OptionDef& option : command->options) {
    // A flag gets no vector to write to; whether it was given is read from its count afterwards.
    if (option.kind == Kind::Flag) {
      declared[option.name] = app.add_flag(option.name, option.help);
    } else {
      // One value per occurrence: a stray word after a value is an error, not
      // a second value.
      declared[option.name] = app.add_option(option.name, given[option.name], option.help)
                                  ->type_name(ValueLabel(option.name, option.help))
                                  ->expected(1)
                                  ->allow_extra_args(false)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
  }
  // Runs before CLI11 because repeated options are declared with TakeAll, under which CLI11 would
  // accept the second value of a single option.
  std::string problem = PreCheck(*command, rest);
  bool wantsHelp = std::any_of(rest.begin(), rest.end(),
                               [](const std::string& a) { return a == "-h" || a == "--help"; });
  // Someone asking for help gets it even when the rest of the line is wrong, so the complaint is
  // held back and CLI11 goes on to parse.
  if (!problem.empty() && !wantsHelp) {
    err << "eggfall-server: " << problem << "\n";
    return 2;
  }
  try {
    // This overload of parse expects the arguments last to first and takes them from the back of
    // the vector.
    std::vector<std::string> reversed(rest.rbegin(), rest.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CLI11 reports a help request as an exception. It derives from ParseError, so this handler
    // has to stand before the general one or help would be printed as an error.
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    // Covers what PreCheck passed over, such as an unknown option or a stray word, and points to
    // the help of this command.
    err << "eggfall-server: " << error.what() << " (see " << name << " --help)\n";
    return 2;
  }
  // Moves the outcome from CLI11's objects into plain maps, so the commands do not depend on the
  // parser.
  for (const auto& entry : declared) {
    // A named copy, not a structured binding: clang 14 cannot capture those.
    const std::string& optionName = entry.first;
    // Options that were not given get no entry, which lets a command tell an absent option from a
    // given one and apply its own default.
    if (entry.second->count() == 0) {
      continue;
    }
    // For a flag this lookup creates an empty vector, so the flag is stored with an empty value
    // and its mere presence in the map is what counts.
    const auto& values = given[optionName];
    // Holds the last value in every case. For --public-name a --public-name b it is b, while the
    // list below keeps a and b in the order given.
    options.values[optionName] = values.empty() ? "" : values.back();
    // The search always succeeds, because declared was filled from these same options.
    auto kind =
        std::find_if(command->options.begin(), command->options.end(), [&](const OptionDef& o) {
          return optionName == o.name;
        })->kind;
    if (kind == Kind::List) {
      options.lists[optionName] = values;
    }
  }
  // The database, its journal and the access log hold players' data: none of
  // it is for other users of the machine.
  umask(077);
  // Commands report failures they do not handle themselves by throwing, for instance a
  // StorageError from a database that cannot be opened. The message becomes one line on the error
  // stream.
  try {
    if (first == "serve") {
      return Serve(options, out, err);
    }
    if (first == "notifications") {
      return Notifications(options, out, err);
    }
    if (first == "runs") {
      return Runs(options, out, err);
    }
    if (first == "players") {
      return Players(options, out, err);
    }
    // Only reports is left, since other first words were refused at the top.
    return Reports(options, out, err);
  } catch (const std::exception& error) {
    err << "eggfall-server: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace eggfall::backend
