/*
 * Runs the real server as a child process, to check what an in-process server cannot show:
 * survival of a kill, startup refusals, console output and help text. The crash test records each
 * score the server acknowledged, kills it under load, restarts it on the same database and
 * compares. ServerProcess serves the tests that need a running server, and RunServerCommand those
 * that expect the command to end by itself and hand back its status and output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "ServerProcess.h"
#include "TestServer.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

TEST(Crash, SigkillMidLoadLosesNoAcknowledgedScore) {
  TempFolder folder;
  const std::string database = "sqlite:" + folder.path() + "/game.sqlite";
  // Port 0 lets the system pick a free port, so the port is read from each process after it
  // starts. The write rate of 0 turns the limit off; otherwise a refused upload would end its
  // loader early, as any status but 200 does.
  const std::vector<std::string> serve{"serve",      "--listen",     "127.0.0.1:0",
                                       "--database", database,       "--access-log",
                                       "off",        "--write-rate", "0"};
  // Declared outside the block because it must outlive the first server. It holds the highest
  // acknowledged score per player, a lower bound for what the restarted server may report.
  std::map<std::string, int> acknowledged;
  {
    ServerProcess server(serve, kTestKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    std::mutex mutex;
    std::atomic<bool> stop{false};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 6; ++t) {
      loaders.emplace_back([&, t] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(5, 0);
        // Each loader has five players of its own and its scores only rise: loader 2 sends score 7
        // to player2-2, then 8 to player2-3. A player's newest acknowledged score is therefore
        // also the best.
        for (int score = 1; !stop; ++score) {
          std::string id = "player" + std::to_string(t) + "-" + std::to_string(score % 5);
          auto result = client.Get(UpdateScoreRequest(kTestKey, id, score).c_str());
          if (!result || result->status != 200) {
            return;  // the server is gone; this upload was never acknowledged
          }
          std::lock_guard lock(mutex);
          acknowledged[id] = std::max(acknowledged[id], score);
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // SIGKILL cannot be caught, so the server gets no chance to flush or shut down in order.
    // Waiting for it to end keeps two processes from having the database open at once.
    server.Kill(SIGKILL);
    server.Wait();
    // Set only after the kill, so that uploads are still running when it strikes. The joins must
    // come before the map is read below without the lock.
    stop = true;
    for (auto& loader : loaders) {
      loader.join();
    }
  }
  // With no acknowledged upload the loop below would check nothing and still pass.
  ASSERT_FALSE(acknowledged.empty());

  ServerProcess restarted(serve, kTestKey);
  ASSERT_TRUE(restarted.ready()) << restarted.Output();
  httplib::Client client("127.0.0.1", restarted.port());
  for (const auto& [id, score] : acknowledged) {
    auto result = client.Get(GetPersonalScoreRequest(kTestKey, id).c_str());
    ASSERT_TRUE(result);
    auto own = ReadOwnLine(result->body);
    ASSERT_TRUE(own) << result->body;
    // An upload that was in flight at the kill may also have landed.
    EXPECT_GE(std::stoi(own->score), score) << id;
  }
}

TEST(ServerBinary, RefusesToStartWithoutASharedKey) {
  TempFolder folder;
  std::string output;
  int status = RunServerCommand(
      {"serve", "--listen", "127.0.0.1:0", "--database", "sqlite:" + folder.path() + "/g.sqlite"},
      "", &output);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("no shared key"), std::string::npos) << output;
  // The refusal must come before the server announces an address, not after.
  EXPECT_EQ(output.find("listening"), std::string::npos) << output;
}

TEST(ServerBinary, ReadsTheKeyFileAndSaysWhereItListens) {
  TempFolder folder;
  std::string keyFile = folder.path() + "/key";
  { std::ofstream(keyFile) << "file-key\n"; }
  // A key file must be its owner's alone.
  chmod(keyFile.c_str(), 0600);
  // The file and the environment give different keys, so the two logins below show which one wins:
  // 200 for the file's key, 403 for the other.
  ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database",
                        "sqlite:" + folder.path() + "/g.sqlite", "--key-file", keyFile},
                       "environment-key");
  ASSERT_TRUE(server.ready()) << server.Output();
  EXPECT_EQ(server.readyLine(),
            "eggfall-server listening on http://127.0.0.1:" + std::to_string(server.port()));
  httplib::Client client("127.0.0.1", server.port());
  // The file's key is used (its trailing newline is not part of it).
  EXPECT_EQ(client.Get(LoginRequest("file-key", "u", "U", "").c_str())->status, 200);
  EXPECT_EQ(client.Get(LoginRequest("environment-key", "u", "U", "").c_str())->status, 403);
  // The access log line is written once the answer has gone out, so the
  // refusal's line may trail the answer by a moment.
  std::string output = server.Output();
  // Sleeps about two seconds at most. Once the refusal's line is there, the search for the key
  // covers log output written after requests were handled.
  for (int i = 0; i < 200 && output.find("\"status\":403") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    output = server.Output();
  }
  EXPECT_EQ(output.find("file-key"), std::string::npos) << "key in the log: " << output;
  EXPECT_NE(output.find("\"status\":403"), std::string::npos) << output;
}

TEST(ServerBinary, HelpListsEveryCommandAndOption) {
  std::string output;
  EXPECT_EQ(RunServerCommand({"--help"}, "", &output), 0);
  for (const char* word :
       {"serve", "--listen", "--database", "--key-file", "EGGFALL_SERVER_KEY", "notifications add",
        "remove", "reports list", "--access-log", "--read-database"}) {
    EXPECT_NE(output.find(word), std::string::npos) << word;
  }
  output.clear();
  EXPECT_NE(RunServerCommand({"serve", "--listen", "nowhere"}, "k", &output), 0);
  EXPECT_NE(output.find("HOST:PORT"), std::string::npos) << output;
  // A command's own help says what each value is: a number is a number.
  output.clear();
  EXPECT_EQ(RunServerCommand({"serve", "--help"}, "", &output), 0);
  for (const char* shown : {"--listen HOST:PORT", "--threads N", "--header-timeout S",
                            "--disk-reserve MB", "--public-url URL"}) {
    EXPECT_NE(output.find(shown), std::string::npos) << shown << "\n" << output;
  }
  // No option may fall back to a generic placeholder for its value.
  EXPECT_EQ(output.find("TEXT"), std::string::npos) << output;
  output.clear();
  EXPECT_EQ(RunServerCommand({"players", "reset-key", "--help"}, "", &output), 0);
  EXPECT_NE(output.find("--id ID"), std::string::npos) << output;
}

}  // namespace
}  // namespace eggfall::backend::testing
