// Usage: eggfall-bench-proofs RECORD_FILE [SECONDS]
//
// Side by side in one run of one server (SQLite, in this process, on
// 127.0.0.1): how many runs a second it takes in (ticket stored, record
// POSTed over HTTP, checked, stored and queued) and how many runs a second
// its verification replays, per thread and per CPU second. RECORD_FILE is a
// run record made by the game (bench/server/proofs.sh makes a five-minute
// one); each upload carries it under a fresh ticket and nonce, with its own
// seed, so every queued run is a full replay of the same play. SQLite
// verifies on one thread, so the verification figure is one core's.
#include <sys/resource.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "backend/http/AccessLog.h"
#include "backend/service/GameRunChecker.h"
#include "backend/service/GameServer.h"
#include "backend/service/Leaderboard.h"
#include "backend/storage/sqlite/SqliteStorage.h"
#include "game/record/RunRecord.h"
#include "server/protocol/ApiPassword.h"
#include "server/protocol/RunRequests.h"

namespace {

using namespace eggfall;
using namespace eggfall::backend;
using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string Nonce(std::uint64_t i) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", 0xbe1cull, static_cast<unsigned long long>(i));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: eggfall-bench-proofs RECORD_FILE [SECONDS]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  RunRecord record;
  if (auto problem = DecodeRunRecord(bytes.str(), record)) {
    std::cerr << "not a run record: " << *problem << "\n";
    return 1;
  }
  const double seconds = argc > 2 ? std::stod(argv[2]) : 5;
  const unsigned verifyThreads = 1;
  const std::string key = "bench-key";

  // The replay alone, once, to know what one run is.
  auto checker = MakeGameRunChecker();
  auto replayStart = Clock::now();
  ReplayVerdict once = checker->Replay(bytes.str());
  double replayMs = std::chrono::duration<double, std::milli>(Clock::now() - replayStart).count();
  if (!once.ok) {
    std::cerr << "the record does not replay: " << once.error << "\n";
    return 1;
  }
  std::printf("record: %zu bytes, %lld frames (%.1f s of play at 60 frames a second), score %d%s\n",
              bytes.str().size(), static_cast<long long>(once.frames), once.frames / 60.0,
              once.score, once.botRun ? ", bot run" : "");
  std::printf("one replay: %.1f ms\n", replayMs);

  char folder[] = "/tmp/eggfall-bench-proofs-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    return 1;
  }
  int status = 0;
  {
    SqliteStorage storage(std::string(folder) + "/bench.sqlite");
    Leaderboard leaderboard(storage);
    leaderboard.Load();
    AccessLog log(nullptr);
    ServerOptions options;
    options.port = 0;
    options.sharedKey = key;
    options.threads = 16;
    options.writeRate = 0;
    options.runChecker = checker;
    options.proof.startWorkers = false;
    GameServer server(leaderboard, storage, log, options);
    int port = server.Bind();
    std::thread serving([&] { server.Serve(); });

    // Uploads: 16 clients, each run under a ticket of its own.
    std::atomic<std::uint64_t> next{0}, accepted{0}, refused{0};
    std::atomic<bool> stop{false};
    double cpu0 = CpuSeconds();
    auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < 16; ++c) {
      clients.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        std::string user = "bench-" + std::to_string(c);
        while (!stop) {
          std::uint64_t i = next++;
          RunRecord copy = record;
          copy.nonce = Nonce(i);
          std::string body = EncodeRunRecord(copy);
          storage.AddRunTicket({copy.nonce, user, copy.seed, 0, 1LL << 50});
          auto result = client.Post(UploadRunRequest(key, user, copy.nonce, body).c_str(), body,
                                    "application/octet-stream");
          (result && result->status == 202 ? accepted : refused)++;
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& client : clients) {
      client.join();
    }
    double uploadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    double uploadCpu = CpuSeconds() - cpu0;
    std::printf("uploads (16 clients, SQLite):  %9.1f runs/s   cpu %7.1f us/run   (%llu refused)\n",
                accepted / uploadSeconds, uploadCpu / accepted * 1e6,
                static_cast<unsigned long long>(refused.load()));
    if (refused > 0) {
      status = 1;
    }

    // Verification of what was queued, on `verifyThreads` threads.
    RunProofs& proofs = *server.proofs();
    std::atomic<std::uint64_t> verified{0};
    stop = false;
    cpu0 = CpuSeconds();
    start = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < verifyThreads; ++w) {
      workers.emplace_back([&] {
        while (!stop && proofs.VerifyOne()) {
          ++verified;
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& worker : workers) {
      worker.join();
    }
    double verifySeconds = std::chrono::duration<double>(Clock::now() - start).count();
    double verifyCpu = CpuSeconds() - cpu0;
    std::printf(
        "verification (%u thread%s):      %9.2f runs/s   %.2f runs/s per thread   %.2f runs per "
        "cpu second\n",
        verifyThreads, verifyThreads == 1 ? "" : "s", verified / verifySeconds,
        verified / verifySeconds / verifyThreads, verified / verifyCpu);
    // Runs of other lengths cost in proportion to their frames.
    std::printf("five-minute runs (18000 frames) per cpu second: %.2f\n",
                verified / verifyCpu * static_cast<double>(once.frames) / 18000.0);
    server.Stop();
    serving.join();
  }
  std::filesystem::remove_all(folder);
  return status;
}
