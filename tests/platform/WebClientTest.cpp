/*
 * Checks the web client against a real HTTP server on the local machine. Routines of a component
 * in a running scene wait for requests, and WebSystem, added to that scene, lets them go on as
 * frames pass. The tests cover the order of answers, the difference between an HTTP error and a
 * failed connection, and transfers that outlive their scene.
 */
#include "platform/web/WebClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

// A real HTTP server on 127.0.0.1 for the duration of a test.
struct LocalServer {
  httplib::Server server;
  int port = 0;
  std::thread thread;

  LocalServer() {
    server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("hi " + req.get_param_value("name"), "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("{\"error\":\"no such page\"}", "application/json");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("late", "text/plain");
    });
    // The system picks a free port. Binding before the thread starts means the port is known and
    // Url can use it at once.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    // Stopping makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    thread.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

class Fetcher final : public ComponentBase<Fetcher> {
 public:
  std::vector<std::string> got;
  // The address is taken by value because the routine is suspended after the caller's temporary
  // string is gone.
  Routine Fetch(std::string url) {
    auto request = services().web->Get(url);
    co_await *request;
    // error() is set only when the transfer itself failed. A 404 leaves it empty, so its body is
    // delivered as text.
    got.push_back(request->error().empty() ? request->text() : "error: " + request->error());
  }
};

struct WebClientTest : ::testing::Test {
  LocalServer server;
  TestWorld world;
  CurlWebClient web;
  Fetcher* fetcher = nullptr;
  std::unique_ptr<Scene> scene;

  void SetUp() override {
    world.services.web = &web;
    scene = world.MakeScene(
        [&](Scene& s) { fetcher = &s.CreateObject("Fetcher").AddComponent<Fetcher>(); });
    scene->AddSystem(std::make_unique<WebSystem>(web));
  }
  void RunUntil(std::size_t answers) {
    // Gives up after 600 frames, at least 3 seconds, without failing, so the tests check what
    // arrived.
    for (int i = 0; i < 600 && fetcher->got.size() < answers; ++i) {
      world.Run(*scene, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(WebClientTest, RoutinesWaitForAnswersWithoutBlockingFrames) {
  fetcher->StartRoutine(fetcher->Fetch(server.Url("/slow")));
  fetcher->StartRoutine(fetcher->Fetch(server.Url("/hello?name=egg%20man")));
  RunUntil(2);
  // Answers arrive in the order they complete, not the order asked.
  EXPECT_EQ(fetcher->got, (std::vector<std::string>{"hi egg man", "late"}));
  EXPECT_GT(scene->time().frameCount, 5);
}

TEST_F(WebClientTest, HttpErrorsDeliverTheBodyAndTransportErrorsTheText) {
  fetcher->StartRoutine(fetcher->Fetch(server.Url("/missing")));
  fetcher->StartRoutine(fetcher->Fetch("http://127.0.0.1:1/nothing-listens-here"));
  RunUntil(2);
  ASSERT_EQ(fetcher->got.size(), 2u);
  // "error: " sorts before the JSON body because 'e' comes before '{', which fixes the two
  // positions.
  std::sort(fetcher->got.begin(), fetcher->got.end());  // whichever ends first
  EXPECT_EQ(fetcher->got[0].rfind("error: ", 0), 0u) << fetcher->got[0];
  EXPECT_EQ(fetcher->got[1], "{\"error\":\"no such page\"}");
}

TEST_F(WebClientTest, AStoppedRoutineDoesNotCancelItsTransferAndDrainFinishesIt) {
  fetcher->StartRoutine(fetcher->Fetch(server.Url("/slow")));
  auto request = web.Get(server.Url("/slow"));
  scene->Quit();  // the routine dies with the scene
  EXPECT_EQ(web.outstanding(), 2);
  // The 2 seconds allowed are well above the 300 ms that /slow takes.
  web.Drain(2.0);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->text(), "late");
  EXPECT_EQ(web.outstanding(), 0);
}

}  // namespace
}  // namespace eggfall
