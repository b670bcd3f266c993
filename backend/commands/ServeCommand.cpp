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
    if (!fromFile) {
      return std::nullopt;
    }
    key = *fromFile;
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

}  // namespace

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
  if (options.Has("--write-rate")) {
    auto rate = IntegerOption(options, "--write-rate", err);
    if (!rate || *rate < 0) {
      err << "eggfall-server: --write-rate must be 0 (off) or a positive integer\n";
      return 2;
    }
    serverOptions.writeRate = *rate;
  }
  if (options.Has("--write-burst")) {
    auto burst = IntegerOption(options, "--write-burst", err);
    if (!burst || *burst < 1) {
      err << "eggfall-server: --write-burst must be a positive integer\n";
      return 2;
    }
    serverOptions.writeBurst = *burst;
  }
  if (options.Has("--max-connections")) {
    auto cap = IntegerOption(options, "--max-connections", err);
    if (!cap || *cap < 1) {
      err << "eggfall-server: --max-connections must be a positive integer\n";
      return 2;
    }
    serverOptions.limits.maxConnections = static_cast<std::size_t>(*cap);
  }
  if (options.Has("--header-timeout")) {
    auto seconds = IntegerOption(options, "--header-timeout", err);
    if (!seconds || *seconds < 1) {
      err << "eggfall-server: --header-timeout must be a positive number of seconds\n";
      return 2;
    }
    serverOptions.limits.headerTimeout = std::chrono::seconds(*seconds);
  }
  if (options.Has("--idle-timeout")) {
    auto seconds = IntegerOption(options, "--idle-timeout", err);
    if (!seconds || *seconds < 1) {
      err << "eggfall-server: --idle-timeout must be a positive number of seconds\n";
      return 2;
    }
    serverOptions.limits.idleTimeout = std::chrono::seconds(*seconds);
  }
  if (options.Has("--io-threads")) {
    auto threads = IntegerOption(options, "--io-threads", err);
    if (!threads || *threads < 1 || *threads > 256) {
      err << "eggfall-server: --io-threads must be 1 to 256\n";
      return 2;
    }
    serverOptions.limits.ioThreads = static_cast<std::size_t>(*threads);
  }
  serverOptions.proof.requireProof = options.Has("--require-proof");
  if (options.Has("--verify-threads")) {
    auto threads = IntegerOption(options, "--verify-threads", err);
    if (!threads || *threads < 1 || *threads > 256) {
      err << "eggfall-server: --verify-threads must be 1 to 256\n";
      return 2;
    }
    serverOptions.proof.verifyThreads = static_cast<std::size_t>(*threads);
  }
  if (options.Has("--ticket-lifetime")) {
    auto seconds = IntegerOption(options, "--ticket-lifetime", err);
    if (!seconds || *seconds < 60) {
      err << "eggfall-server: --ticket-lifetime must be at least 60 seconds\n";
      return 2;
    }
    serverOptions.proof.ticketLifetime = std::chrono::seconds(*seconds);
  }
  if (auto url = options.Get("--public-url")) {
    serverOptions.publicUrl = *url;
  }
  auto key = LoadSharedKey(options, err);
  if (!key) {
    return 2;
  }
  serverOptions.sharedKey = *key;

  serverOptions.trustedProxies = options.All("--trusted-proxy");

  if (HasPassword(options.Get("--database").value_or(""))) {
    err << "eggfall-server: warning: a database password on the command line can be read by "
           "other users; use --database-file FILE or EGGFALL_DATABASE_URL\n";
  }
  auto database = DatabaseLocation(options, err);
  if (!database) {
    return 2;
  }
  StoreTraits store = StoreTraitsOf(*database);
  serverOptions.quickReads = store.quickReads;
  if (store.maxVerifyThreads > 0) {
    auto most = static_cast<std::size_t>(store.maxVerifyThreads);
    if (serverOptions.proof.verifyThreads > most && options.Has("--verify-threads")) {
      err << "eggfall-server: --verify-threads must be " << most << " on " << store.engine << "\n";
      return 2;
    }
    serverOptions.proof.verifyThreads = std::min(serverOptions.proof.verifyThreads, most);
  }
  serverOptions.runChecker = MakeGameRunChecker();
  // Held until the storage is closed (declared before it, so it goes after).
  std::unique_ptr<StoreLock> storeLock;
  try {
    storeLock = LockForServing(*database);
  } catch (const StorageError& error) {
    err << "eggfall-server: " << error.what() << "\n";
    return 1;
  }

  std::string logTarget = options.Get("--access-log").value_or("-");
  std::unique_ptr<AccessLog> ownLog;
  if (logTarget == "off") {
    ownLog = std::make_unique<AccessLog>(nullptr);
  } else if (logTarget == "-") {
    ownLog = std::make_unique<AccessLog>(stdout);
  } else {
    ownLog = std::make_unique<AccessLog>(logTarget);
    if (!ownLog->enabled()) {
      err << "eggfall-server: cannot open access log '" << logTarget << "'\n";
      return 2;
    }
  }
  AccessLog& log = *ownLog;

  // Signals are taken by one waiting thread; block them before any other
  // thread exists so none of those is interrupted instead.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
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

  auto server = std::make_unique<GameServer>(leaderboard, *storage, log, serverOptions);
  int boundPort = server->Bind();
  if (boundPort < 0) {
    err << "eggfall-server: cannot listen on " << listen << "\n";
    return 1;
  }
  std::atomic<bool> finished{false};
  std::thread signalWaiter([&] {
    timespec wait{0, 200'000'000};
    while (!finished) {
      int signal = sigtimedwait(&stopSignals, nullptr, &wait);
      if (signal == SIGHUP) {
        bool reopened = log.Reopen();
        log.Event(reopened ? "info" : "error", "access_log_reopened", {{"ok", reopened}});
        continue;
      }
      if (signal == SIGINT || signal == SIGTERM) {
        log.Event("info", "stopping", {{"signal", signal}});
        server->Stop();
        return;
      }
    }
  });
  out << "eggfall-server listening on http://" << serverOptions.host << ":" << boundPort
      << std::endl;
  bool served = server->Serve();
  finished = true;
  signalWaiter.join();
  // Its verifying threads write to the storage (one may be in a replay):
  // they end before it.
  server.reset();
  // The storage may call into the leaderboard from its own thread: stop it first.
  storage.reset();
  return served ? 0 : 1;
}

}  // namespace eggfall::backend
