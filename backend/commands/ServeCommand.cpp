/*
 * Turns the command line of `serve` into a ServerOptions, then starts the server step by step and
 * shuts it down again. The option readers write their message to `err` and report failure as false
 * or an empty optional, which Serve() turns into exit status 2 before the store is locked. Then
 * come, in this order, the store lock, the access log, the signal mask, the storage, the rank
 * index and the listening socket. While the calling thread serves, a second thread waits for
 * signals, flushes the log's refusals and asks the server to stop.
 */
#include "ServeCommand.h"

#include <pthread.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

#include "backend/http/AccessLog.h"
#include "backend/service/GameRunChecker.h"
#include "backend/service/GameServer.h"
#include "backend/service/Leaderboard.h"
#include "backend/storage/OpenStorage.h"
#include "backend/storage/RedactPassword.h"
#include "server/protocol/IntegerText.h"

namespace eggfall::backend {
namespace {

// The shared key: --key-file wins over EGGFALL_SERVER_KEY. A trailing line
// break in the file is not part of the key.
std::optional<std::string> LoadSharedKey(const Options& options, std::ostream& err) {
  std::string key;
  if (auto file = options.Get("--key-file")) {
    auto fromFile = ReadSecretFile(*file, "key file", err);
    // An unreadable key file ends the start; it does not fall back to the environment variable.
    if (!fromFile) {
      return std::nullopt;
    }
    key = *fromFile;
  } else if (const char* fromEnvironment = std::getenv("EGGFALL_SERVER_KEY")) {
    key = fromEnvironment;
  }
  // Reached with an empty key file or an empty variable as well as with neither given, so an empty
  // key never gets into ServerOptions.
  if (key.empty()) {
    err << "eggfall-server: no shared key. Give --key-file FILE or set EGGFALL_SERVER_KEY; "
           "the server has no built-in key.\n";
    return std::nullopt;
  }
  return key;
}

constexpr const char* kDefaultListen = "127.0.0.1:8080";

// --listen HOST:PORT; an IPv6 host in brackets loses them.
bool ReadListenAddress(const Options& options, ServerOptions& server, std::ostream& err) {
  auto listen = options.Get("--listen").value_or(kDefaultListen);
  // The last colon is the separator, because an IPv6 host has colons of its own: "[::1]:8080"
  // splits at index 5 into "[::1]" and 8080, and the host then becomes "::1".
  std::size_t colon = listen.rfind(':');
  auto port =
      colon == std::string::npos ? std::nullopt : ParseCanonicalInteger(listen.substr(colon + 1));
  // Without any colon `port` is already empty, and `colon == 0` is an empty host. Port 0 is
  // accepted: the system then picks one, and Bind() tells which.
  if (!port || *port < 0 || *port > 65535 || colon == 0) {
    err << "eggfall-server: --listen must be HOST:PORT, got '" << listen << "'\n";
    return false;
  }
  server.host = listen.substr(0, colon);
  if (server.host.size() > 2 && server.host.front() == '[') {
    server.host = server.host.substr(1, server.host.size() - 2);
  }
  server.port = *port;
  return true;
}

// A numeric option of `serve`: its bounds, the rule the operator is told when
// a value breaks them, and where a good value goes.
struct NumberOption {
  const char* name;
  std::int32_t least;
  std::int32_t most;
  const char* rule;
  // Called only after the bounds check. Each row that goes through Count() has a `least` of 0 or
  // more, so its cast to an unsigned size never sees a negative number.
  void (*apply)(ServerOptions&, std::int32_t);
};

constexpr std::int32_t kUnbounded = std::numeric_limits<std::int32_t>::max();

std::size_t Count(std::int32_t value) {
  return static_cast<std::size_t>(value);
}

// Both bounds are inclusive. The rule text is written out separately from them, so a changed bound
// needs its text changed too. As an example, `--ticket-lifetime 59` is refused with "must be at
// least 60 seconds", while 60 is stored as 60 seconds.
const NumberOption kNumberOptions[] = {
    {"--threads", 2, 4096, "2 to 4096",
     [](ServerOptions& o, std::int32_t v) { o.threads = Count(v); }},
    {"--page-limit", 1, kUnbounded, "a positive integer",
     [](ServerOptions& o, std::int32_t v) { o.pageLimit = Count(v); }},
    {"--around-limit", 0, kMaxAroundLimit, "0 to 50",
     [](ServerOptions& o, std::int32_t v) { o.aroundLimit = Count(v); }},
    {"--write-rate", 0, kUnbounded, "0 (off) or a positive integer",
     [](ServerOptions& o, std::int32_t v) { o.writeRate = v; }},
    {"--write-burst", 1, kUnbounded, "a positive integer",
     [](ServerOptions& o, std::int32_t v) { o.writeBurst = v; }},
    {"--address-write-rate", 0, kUnbounded, "0 (off) or a positive integer",
     [](ServerOptions& o, std::int32_t v) { o.addressWriteRate = v; }},
    {"--address-write-burst", 1, kUnbounded, "a positive integer",
     [](ServerOptions& o, std::int32_t v) { o.addressWriteBurst = v; }},
    {"--max-connections", 1, kUnbounded, "a positive integer",
     [](ServerOptions& o, std::int32_t v) { o.limits.maxConnections = Count(v); }},
    {"--header-timeout", 1, kUnbounded, "a positive number of seconds",
     [](ServerOptions& o, std::int32_t v) { o.limits.headerTimeout = std::chrono::seconds(v); }},
    {"--idle-timeout", 1, kUnbounded, "a positive number of seconds",
     [](ServerOptions& o, std::int32_t v) { o.limits.idleTimeout = std::chrono::seconds(v); }},
    {"--io-threads", 1, 256, "1 to 256",
     [](ServerOptions& o, std::int32_t v) { o.limits.ioThreads = Count(v); }},
    {"--verify-threads", 1, 256, "1 to 256",
     [](ServerOptions& o, std::int32_t v) { o.proof.verifyThreads = Count(v); }},
    {"--ticket-lifetime", 60, kUnbounded, "at least 60 seconds",
     [](ServerOptions& o, std::int32_t v) { o.proof.ticketLifetime = std::chrono::seconds(v); }},
    {"--max-queued-runs", 1, 1'000'000, "1 to 1000000",
     [](ServerOptions& o, std::int32_t v) { o.proof.maxQueuedRuns = v; }},
};

// Every numeric option given, checked in the table's order; the first bad one
// is reported.
bool ReadNumberOptions(const Options& options, ServerOptions& server, std::ostream& err) {
  for (const NumberOption& option : kNumberOptions) {
    // An option that is not given keeps the default ServerOptions was constructed with.
    if (!options.Has(option.name)) {
      continue;
    }
    auto value = IntegerOption(options, option.name, err);
    if (!value || *value < option.least || *value > option.most) {
      err << "eggfall-server: " << option.name << " must be " << option.rule << "\n";
      return false;
    }
    // Rows ahead of a bad one have been applied by the time it is found; that does no harm, as
    // Serve() gives up on the whole struct.
    option.apply(server, *value);
  }
  return true;
}

// Everything of `serve`'s command line but the database; false after a
// message when part of it is wrong.
bool ReadServerOptions(const Options& options, ServerOptions& server, std::ostream& err) {
  if (!ReadListenAddress(options, server, err) || !ReadNumberOptions(options, server, err)) {
    return false;
  }
  server.proof.requireProof = options.Has("--require-proof");
  if (auto url = options.Get("--public-url")) {
    server.publicUrl = *url;
  }
  // Read before the web root, since WebRoot::Load is handed the key too.
  auto key = LoadSharedKey(options, err);
  if (!key) {
    return false;
  }
  server.sharedKey = *key;
  if (auto folder = options.Get("--web-root")) {
    auto root = std::make_shared<WebRoot>();
    if (auto error = WebRoot::Load(*folder, *key, WebRoot::Limits{}, *root)) {
      err << "eggfall-server: --web-root: " << *error << "\n";
      return false;
    }
    // Set only after a successful load. Without --web-root the pointer stays null, which Serve()
    // tests before it announces the page.
    server.webRoot = std::move(root);
  }
  server.trustedProxies = options.All("--trusted-proxy");
  server.publicNames = options.All("--public-name");
  return true;
}

// The store's engine decides where reads are answered and how many threads
// may verify runs.
bool FitToStore(const StoreTraits& store, const Options& options, ServerOptions& server,
                std::ostream& err) {
  server.quickReads = store.quickReads;
  // A limit of 0 means the store sets none. With a limit of 1, an explicit `--verify-threads 4` is
  // refused so the operator learns of it, while a default above 1 is quietly lowered to 1.
  if (store.maxVerifyThreads > 0) {
    auto most = static_cast<std::size_t>(store.maxVerifyThreads);
    if (server.proof.verifyThreads > most && options.Has("--verify-threads")) {
      err << "eggfall-server: --verify-threads must be " << most << " on " << store.engine << "\n";
      return false;
    }
    server.proof.verifyThreads = std::min(server.proof.verifyThreads, most);
  }
  return true;
}

// --access-log: "-" standard output, "off" nowhere, else a file (appended).
std::unique_ptr<AccessLog> OpenAccessLog(const Options& options, std::ostream& err) {
  std::string target = options.Get("--access-log").value_or("-");
  if (target == "off") {
    // "off" still yields an AccessLog, one that drops what it is given, so callers need no null
    // check; a null result from here means failure.
    return std::make_unique<AccessLog>(nullptr);
  }
  if (target == "-") {
    return std::make_unique<AccessLog>(stdout);
  }
  auto log = std::make_unique<AccessLog>(target);
  // The constructor does not report a failed open itself; it leaves the log disabled.
  if (!log->enabled()) {
    err << "eggfall-server: cannot open access log '" << target << "'\n";
    return nullptr;
  }
  return log;
}

// Signals are taken by one waiting thread; they are blocked before any other
// thread exists so none of those is interrupted instead.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // New threads inherit this mask, and sigtimedwait() needs the signals blocked to collect them.
  // One that arrives during startup stays pending until the waiting thread begins.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the client has closed then fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  return signals;
}

// --disk-reserve, in MB: the room a SQLite database keeps for a full disk.
std::optional<std::uint64_t> ReadDiskReserve(const Options& options, std::ostream& err) {
  if (!options.Has("--disk-reserve")) {
    // 64 MB, as 64 << 20 = 67108864 bytes.
    return std::uint64_t{64} << 20;
  }
  auto megabytes = IntegerOption(options, "--disk-reserve", err);
  if (!megabytes || *megabytes < 0 || *megabytes > 65536) {
    err << "eggfall-server: --disk-reserve must be 0 to 65536 (MB)\n";
    return std::nullopt;
  }
  // Widened before the shift: the largest value, 65536 MB, is 2^36 bytes and would not fit in 32
  // bits.
  return static_cast<std::uint64_t>(*megabytes) << 20;
}

// 0 once loaded, else the exit status (after a message).
int LoadLeaderboard(Leaderboard& leaderboard, AccessLog& log, std::ostream& out,
                    std::ostream& err) {
  auto loadStart = std::chrono::steady_clock::now();
  try {
    leaderboard.Load();
  } catch (const StorageUnreadable& error) {
    err << "eggfall-server: the database cannot be read: " << error.what() << "\n";
    return kDiskFaultStatus;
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
  return 0;
}

// Serves until SIGINT or SIGTERM; SIGHUP reopens the access log meanwhile.
bool ServeUntilStopped(GameServer& server, AccessLog& log, const sigset_t& stopSignals) {
  std::atomic<bool> finished{false};
  std::thread signalWaiter([&] {
    // 200 ms: the longest one wait lasts, so `finished` is noticed soon and refusals get flushed
    // even when no signal and no request comes.
    timespec wait{0, 200'000'000};
    while (!finished) {
      // Gives the signal's number, or -1 when the wait times out, which matches none of the cases
      // below and goes round again.
      int signal = sigtimedwait(&stopSignals, nullptr, &wait);
      log.FlushRefusals();
      if (signal == SIGHUP) {
        bool reopened = log.Reopen();
        // After a failed reopen this note goes to the old file, which is still in use.
        log.Event(reopened ? "info" : "error", "access_log_reopened", {{"ok", reopened}});
        continue;
      }
      if (signal == SIGINT || signal == SIGTERM) {
        log.Event("info", "stopping", {{"signal", signal}});
        // Makes Serve() return on the other thread; this one has nothing left to wait for.
        server.Stop();
        return;
      }
    }
  });
  bool served = server.Serve();
  // Serve() can also return without a signal, for instance when it fails. The flag then ends the
  // waiting thread, without which join() would block for good.
  finished = true;
  signalWaiter.join();
  return served;
}

}  // namespace

int Serve(const Options& options, std::ostream& out, std::ostream& err) {
  ServerOptions serverOptions;
  if (!ReadServerOptions(options, serverOptions, err)) {
    return 2;
  }
  // Only a warning; the start goes on with that password.
  if (HasPassword(options.Get("--database").value_or(""))) {
    err << "eggfall-server: warning: a database password on the command line can be read by "
           "other users; use --database-file FILE or EGGFALL_DATABASE_URL\n";
  }
  auto database = DatabaseLocation(options, err);
  if (!database || !FitToStore(StoreTraitsOf(*database), options, serverOptions, err)) {
    return 2;
  }
  auto diskReserve = ReadDiskReserve(options, err);
  if (!diskReserve) {
    return 2;
  }
  serverOptions.runChecker = MakeGameRunChecker();
  // Held until the storage is closed (declared before it, so it goes after).
  std::unique_ptr<StoreLock> storeLock;
  try {
    // Taken before the storage is opened, and kept through every return below.
    storeLock = LockForServing(*database);
  } catch (const StorageError& error) {
    err << "eggfall-server: " << error.what() << "\n";
    return 1;
  }
  auto log = OpenAccessLog(options, err);
  if (!log) {
    return 2;
  }
  // Has to come before the storage is opened, as that and the server may start threads.
  sigset_t stopSignals = BlockStopSignals();

  // The status used unless OpenFromOptions sets another one.
  int openFailure = 1;
  auto storage = OpenFromOptions(options, err, &openFailure, *diskReserve);
  if (!storage) {
    return openFailure;
  }
  // Captures `log` by reference, which holds because `log` is declared before `storage` and so is
  // destroyed after it.
  storage->SetNotes([&log](const char* level, const char* event, const std::string& detail) {
    log->Event(level, event, {{"detail", detail}});
  });
  try {
    storage->HoldProofMode(serverOptions.proof.requireProof);
  } catch (const std::exception& error) {
    err << "eggfall-server: " << error.what() << "\n";
    return 1;
  }
  Leaderboard leaderboard(*storage);
  if (int failure = LoadLeaderboard(leaderboard, *log, out, err)) {
    return failure;
  }
  auto server = std::make_unique<GameServer>(leaderboard, *storage, *log, serverOptions);
  // The port really bound, which differs from the requested one when that was 0; the messages
  // below therefore print this value.
  int boundPort = server->Bind();
  if (boundPort < 0) {
    err << "eggfall-server: cannot listen on " << options.Get("--listen").value_or(kDefaultListen)
        << "\n";
    return 1;
  }
  if (serverOptions.webRoot) {
    log->Event(
        "info", "web_root_loaded",
        {{"files", serverOptions.webRoot->files()}, {"bytes", serverOptions.webRoot->bytes()}});
    out << "eggfall-server serves the game's page at http://" << serverOptions.host << ":"
        << boundPort << "/play/" << std::endl;
  }
  // Written only once the socket is bound, and flushed by std::endl, so whoever reads the output
  // through a pipe sees it at once.
  out << "eggfall-server listening on http://" << serverOptions.host << ":" << boundPort
      << std::endl;
  bool served = ServeUntilStopped(*server, *log, stopSignals);
  // Its verifying threads write to the storage (one may be in a replay):
  // they end before it.
  server.reset();
  // The storage may call into the leaderboard from its own thread: stop it first.
  storage.reset();
  return served ? 0 : 1;
}

}  // namespace eggfall::backend
