#include "backend/CommandLine.h"

#include <pthread.h>
#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "backend/AccessLog.h"
#include "backend/GameServer.h"
#include "backend/Leaderboard.h"
#include "backend/OpenStorage.h"
#include "server/protocol/IntegerText.h"

namespace eggfall::backend {
namespace {

// --name value, --name=value and bare --flag options after the command words.
// Repeatable options collect every value in `lists`; others may appear once.
struct Options {
  std::vector<std::string> words;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> lists;
  std::string error;

  std::vector<std::string> All(const std::string& name) const {
    auto found = lists.find(name);
    return found == lists.end() ? std::vector<std::string>() : found->second;
  }

  std::optional<std::string> Get(const std::string& name) const {
    auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  bool Has(const std::string& name) const { return values.count(name) != 0; }
};

const char* const kFlags[] = {"--help", "--deletable", "--undeletable"};
const char* const kRepeatable[] = {"--read-database"};

bool IsRepeatable(const std::string& name) {
  for (const char* repeatable : kRepeatable) {
    if (name == repeatable) {
      return true;
    }
  }
  return false;
}

bool IsFlag(const std::string& name) {
  for (const char* flag : kFlags) {
    if (name == flag) {
      return true;
    }
  }
  return false;
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.starts_with("--")) {
      options.words.push_back(argument);
      continue;
    }
    std::size_t equals = argument.find('=');
    std::string name = argument.substr(0, equals);
    if (IsRepeatable(name)) {
      if (equals != std::string::npos) {
        options.lists[name].push_back(argument.substr(equals + 1));
      } else if (i + 1 < arguments.size()) {
        options.lists[name].push_back(arguments[++i]);
      } else {
        options.error = "option " + name + " needs a value";
        return options;
      }
      options.values[name] = "";
      continue;
    }
    if (options.values.count(name) != 0) {
      options.error = "option " + name + " given twice";
      return options;
    }
    if (equals != std::string::npos) {
      options.values[name] = argument.substr(equals + 1);
    } else if (IsFlag(name)) {
      options.values[name] = "";
    } else if (i + 1 < arguments.size()) {
      options.values[name] = arguments[++i];
    } else {
      options.error = "option " + name + " needs a value";
      return options;
    }
  }
  return options;
}

std::optional<std::int32_t> IntegerOption(const Options& options, const std::string& name,
                                          std::ostream& err) {
  auto text = options.Get(name);
  if (!text) {
    return std::nullopt;
  }
  auto value = ParseCanonicalInteger(*text);
  if (!value) {
    err << "eggfall-server: " << name << " must be a decimal integer, got '" << *text << "'\n";
  }
  return value;
}

// The shared key: --key-file wins over EGGFALL_SERVER_KEY. A trailing line
// break in the file is not part of the key.
std::optional<std::string> LoadSharedKey(const Options& options, std::ostream& err) {
  std::string key;
  if (auto file = options.Get("--key-file")) {
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
      err << "eggfall-server: cannot read key file '" << *file << "'\n";
      return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    key = content.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) {
      key.pop_back();
    }
  } else if (const char* fromEnvironment = std::getenv("EGGFALL_SERVER_KEY")) {
    key = fromEnvironment;
  }
  if (key.empty()) {
    err << "eggfall-server: no shared key. Give --key-file FILE or set EGGFALL_SERVER_KEY; "
           "the server has no built-in key.\n";
    return std::nullopt;
  }
  return key;
}

std::unique_ptr<Storage> OpenFromOptions(const Options& options, std::ostream& err) {
  auto database = options.Get("--database");
  if (!database) {
    err << "eggfall-server: --database DB is required (sqlite:PATH or postgresql://...)\n";
    return nullptr;
  }
  try {
    return OpenStorage(*database, options.All("--read-database"));
  } catch (const std::exception& error) {
    // The message never holds the connection string: it may carry a password.
    err << "eggfall-server: cannot open the database: " << error.what() << "\n";
    return nullptr;
  }
}

int Serve(const Options& options, std::ostream& out, std::ostream& err) {
  auto listen = options.Get("--listen").value_or("127.0.0.1:8080");
  std::size_t colon = listen.rfind(':');
  auto port =
      colon == std::string::npos ? std::nullopt : ParseCanonicalInteger(listen.substr(colon + 1));
  if (!port || *port < 0 || *port > 65535 || colon == 0) {
    err << "eggfall-server: --listen must be HOST:PORT, got '" << listen << "'\n";
    return 2;
  }
  ServerOptions serverOptions;
  serverOptions.host = listen.substr(0, colon);
  if (serverOptions.host.size() > 2 && serverOptions.host.front() == '[') {
    serverOptions.host = serverOptions.host.substr(1, serverOptions.host.size() - 2);
  }
  serverOptions.port = *port;
  if (options.Has("--threads")) {
    auto threads = IntegerOption(options, "--threads", err);
    if (!threads || *threads < 2 || *threads > 4096) {
      err << "eggfall-server: --threads must be 2 to 4096\n";
      return 2;
    }
    serverOptions.threads = static_cast<std::size_t>(*threads);
  }
  if (options.Has("--page-limit")) {
    auto limit = IntegerOption(options, "--page-limit", err);
    if (!limit || *limit < 1) {
      err << "eggfall-server: --page-limit must be a positive integer\n";
      return 2;
    }
    serverOptions.pageLimit = static_cast<std::size_t>(*limit);
  }
  auto key = LoadSharedKey(options, err);
  if (!key) {
    return 2;
  }
  serverOptions.sharedKey = *key;

  std::FILE* logFile = stderr;
  std::string logTarget = options.Get("--access-log").value_or("-");
  if (logTarget == "off") {
    logFile = nullptr;
  } else if (logTarget != "-") {
    logFile = std::fopen(logTarget.c_str(), "a");
    if (logFile == nullptr) {
      err << "eggfall-server: cannot open access log '" << logTarget << "'\n";
      return 2;
    }
  }
  AccessLog log(logFile);

  // Signals are taken by one waiting thread; block them before any other
  // thread exists so none of those is interrupted instead.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  Leaderboard leaderboard(*storage);
  auto loadStart = std::chrono::steady_clock::now();
  try {
    leaderboard.Load();
  } catch (const std::exception& error) {
    err << "eggfall-server: cannot load the leaderboard: " << error.what() << "\n";
    return 1;
  }
  double loadMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart)
          .count();
  log.Event("info", "rank_index_loaded",
            {{"players", leaderboard.PlayerCount()},
             {"ms", loadMs},
             {"index_bytes", leaderboard.IndexBytes()}});

  out << "eggfall-server: rank index of " << leaderboard.PlayerCount() << " players loaded in "
      << static_cast<long>(loadMs) << " ms, " << leaderboard.IndexBytes() << " bytes" << std::endl;

  GameServer server(leaderboard, *storage, log, serverOptions);
  int boundPort = server.Bind();
  if (boundPort < 0) {
    err << "eggfall-server: cannot listen on " << listen << "\n";
    return 1;
  }
  std::atomic<bool> finished{false};
  std::thread signalWaiter([&] {
    timespec wait{0, 200'000'000};
    while (!finished) {
      int signal = sigtimedwait(&stopSignals, nullptr, &wait);
      if (signal == SIGINT || signal == SIGTERM) {
        log.Event("info", "stopping", {{"signal", signal}});
        server.Stop();
        return;
      }
    }
  });
  out << "eggfall-server listening on http://" << serverOptions.host << ":" << boundPort
      << std::endl;
  bool served = server.Serve();
  finished = true;
  signalWaiter.join();
  // The storage may call into the leaderboard from its own thread: stop it first.
  storage.reset();
  if (logFile != nullptr && logFile != stderr) {
    std::fclose(logFile);
  }
  return served ? 0 : 1;
}

int Notifications(const Options& options, std::ostream& out, std::ostream& err) {
  std::string verb = options.words.size() > 1 ? options.words[1] : "";
  if (verb != "add" && verb != "list" && verb != "remove") {
    err << "eggfall-server: notifications needs add, list or remove\n";
    return 2;
  }
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  if (verb == "list") {
    for (const Notification& n : storage->Notifications()) {
      out << n.id << "\t" << TimeUnitName(n.unit) << " " << n.delay << "\t"
          << (n.deletable ? "deletable" : "undeletable") << "\ten: " << n.titleEn << " / "
          << n.descEn << "\ttr: " << n.titleTr << " / " << n.descTr << "\ticons: " << n.smallIcon
          << " " << n.largeIcon << "\n";
    }
    return 0;
  }
  auto id = IntegerOption(options, "--id", err);
  if (!id || *id < 0) {
    err << "eggfall-server: --id N (a non-negative integer) is required\n";
    return 2;
  }
  if (verb == "remove") {
    if (!storage->RemoveNotification(*id)) {
      err << "eggfall-server: no notification with id " << *id << "\n";
      return 1;
    }
    out << "removed notification " << *id << "\n";
    return 0;
  }
  Notification n;
  n.id = *id;
  n.titleEn = options.Get("--title-en").value_or("");
  n.descEn = options.Get("--desc-en").value_or("");
  // A notification without Turkish texts shows the English ones there too.
  n.titleTr = options.Get("--title-tr").value_or(n.titleEn);
  n.descTr = options.Get("--desc-tr").value_or(n.descEn);
  n.smallIcon = options.Get("--small-icon").value_or("");
  n.largeIcon = options.Get("--large-icon").value_or("");
  if (n.titleEn.empty()) {
    err << "eggfall-server: --title-en is required\n";
    return 2;
  }
  auto unit = TimeUnitFromName(options.Get("--unit").value_or(""));
  if (!unit) {
    err << "eggfall-server: --unit must be one of MILISECONDS SECONDS MINUTES HOURS DAYS MONTHS "
           "YEARS\n";
    return 2;
  }
  n.unit = *unit;
  auto delay = IntegerOption(options, "--delay", err);
  if (!delay || *delay < 0) {
    err << "eggfall-server: --delay N (a non-negative integer) is required\n";
    return 2;
  }
  n.delay = *delay;
  if (options.Has("--deletable") && options.Has("--undeletable")) {
    err << "eggfall-server: give --deletable or --undeletable, not both\n";
    return 2;
  }
  n.deletable = !options.Has("--undeletable");
  if (!storage->AddNotification(n)) {
    err << "eggfall-server: a notification with id " << n.id << " exists; remove it first\n";
    return 1;
  }
  out << "added notification " << n.id << "\n";
  return 0;
}

std::string FormatUtcMs(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char full[48];
  std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms % 1000));
  return full;
}

int Reports(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.words.size() < 2 || options.words[1] != "list") {
    err << "eggfall-server: reports needs list\n";
    return 2;
  }
  std::optional<ReportKind> kind;
  if (auto name = options.Get("--kind")) {
    if (*name == "sent") {
      kind = ReportKind::Sent;
    } else if (*name == "clicked") {
      kind = ReportKind::Clicked;
    } else {
      err << "eggfall-server: --kind must be sent or clicked\n";
      return 2;
    }
  }
  std::size_t limit = 100;
  if (options.Has("--limit")) {
    auto value = IntegerOption(options, "--limit", err);
    if (!value || *value < 1) {
      err << "eggfall-server: --limit must be a positive integer\n";
      return 2;
    }
    limit = static_cast<std::size_t>(*value);
  }
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  for (const Report& report : storage->Reports(kind, limit)) {
    out << FormatUtcMs(report.receivedAtMs) << "\t" << ReportKindName(report.kind) << "\t"
        << report.userId << "\t" << report.notificationId << "\t" << report.timeText << "\n";
  }
  return 0;
}

}  // namespace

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
  if (!options.error.empty()) {
    err << "eggfall-server: " << options.error << "\n";
    return 2;
  }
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
    err << "eggfall-server: " << error.what() << "\n";
    return 1;
  }
  err << "eggfall-server: unknown command '" << command << "' (see --help)\n";
  return 2;
}

}  // namespace eggfall::backend
