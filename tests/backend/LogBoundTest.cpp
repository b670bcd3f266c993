// A flood from one client leaves the server's log within its bound: every
// request taken gets its line, and the refused ones cost two lines per
// client per interval (the first refusal and the count), however many come.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "TestServer.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

TEST(LogBound, AFloodOfRefusedRequestsCostsTwoLinesAnInterval) {
  TempFolder folder;
  const std::string logPath = folder.path() + "/access.log";
  int taken = 0;
  int refused = 0;
  double seconds = 0;
  {
    ServerProcess server(
        {"serve", "--listen", "127.0.0.1:0", "--database", "sqlite:" + folder.path() + "/g.sqlite",
         "--access-log", logPath, "--write-rate", "1", "--write-burst", "3"},
        kTestKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    httplib::Client client("127.0.0.1", server.port());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {
      // Half refused by the rate, half by a wrong signature: one client all
      // the same.
      std::string request = i % 2 == 0 ? UpdateScoreRequest(kTestKey, "ann", i + 1)
                                       : UpdateScoreRequest("not-the-key", "ann", i + 1);
      auto result = client.Get(request.c_str());
      ASSERT_TRUE(result);
      (result->status == 200 ? taken : refused)++;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }  // stopped: what is counted is written

  std::ifstream in(logPath);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  std::size_t lines = 0;
  std::size_t counted = 0;
  std::istringstream reader(log);
  for (std::string line; std::getline(reader, line); ++lines) {
    Json entry = Json::parse(line, nullptr, false);
    ASSERT_TRUE(entry.is_object()) << line;
    if (entry.value("event", "") == "refused") {
      counted += entry["count"].get<std::size_t>();
    }
  }
  EXPECT_EQ(counted, static_cast<std::size_t>(refused));
  // The stated bound: one line per request taken, a few of the server's own
  // (loaded, stopping), and two per 10 s interval the flood lasted.
  const std::size_t intervals = 1 + static_cast<std::size_t>(seconds / 10);
  EXPECT_LE(lines, static_cast<std::size_t>(taken) + 4 + 2 * intervals) << log;
  EXPECT_LE(log.size(), 200 * static_cast<std::size_t>(taken) + 1000 + 600 * intervals);
  EXPECT_GT(refused, 2900);
}

}  // namespace
}  // namespace eggfall::backend::testing
