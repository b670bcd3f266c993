// Stopping the server while clients keep connecting: the listening socket is
// closed by the stop while its accept completions may be running on other
// I/O threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RawHttp.h"
#include "TestServer.h"

namespace eggfall::backend::testing {
namespace {

TEST(ServerStop, StoppingWhileClientsConnectEndsCleanly) {
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    auto server = std::make_unique<TestServer>(SqliteEngine().open(nullptr));
    const int port = server->port();
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
      clients.emplace_back([&] {
        while (!stop.load()) {
          RawConnection connection(port);
        }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server.reset();  // stops and joins the server while the clients go on
    stop = true;
    for (std::thread& client : clients)
      client.join();
  }
}

}  // namespace
}  // namespace eggfall::backend::testing
