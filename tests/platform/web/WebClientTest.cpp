/*
 * Runs the curl web client against a real HTTP server on a thread of the same process, and checks
 * what reaches each side. Requests move forward in three ways: through the scene's frames when a
 * routine awaits them, through Poll loops in the tests, and through Drain when no more frames will
 * come. The server's handlers record posts under a mutex, which the tests also take before reading
 * them. Waits are bounded, so a lost answer fails a test instead of hanging it.
 */
#include "platform/web/WebClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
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
      // Long enough for a request to /hello sent later to finish first, and for many frames to
      // pass meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("late", "text/plain");
    });
    // A refusal with the Retry-After the query names ("-" for none), or a
    // redirect to one.
    server.Get("/busy", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 429;
      const std::string after = req.get_param_value("after");
      if (after != "-")
        res.set_header("Retry-After", after);
      res.set_content("{}", "application/json");
    });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      // A value on the redirect itself, which must not show up as the Retry-After of the final
      // answer.
      res.set_header("Retry-After", "9");
      res.set_header("Location", "/hello?name=x");
    });
    // Keeps what a POST carried and answers with its size, or with
    // `postAnswer` when one is set.
    server.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
      // Handlers run on the server's own threads, while the tests read `posted` from theirs.
      std::lock_guard lock(mutex);
      posted.push_back({req.body, req.get_header_value("Content-Type"),
                        req.get_header_value("Content-Length"), req.get_param_value("nonce")});
      res.status = postStatus;
      res.set_content(postAnswer.empty() ? std::to_string(req.body.size()) : postAnswer,
                      "application/json");
    });
    // Binding to any free port avoids clashes with other programs. It is split from listening so
    // that the port is known before the thread starts.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // Without this wait a test could send its first request before the server accepts any.
    while (!server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  struct Posted {
    std::string body, contentType, contentLength, nonce;
  };
  std::mutex mutex;
  std::vector<Posted> posted;
  int postStatus = 200;
  std::string postAnswer;

  ~LocalServer() {
    // stop() makes the listening call return, so the join can end. Destroying a thread that was
    // not joined would terminate the program.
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
  // The URL is taken by value because the coroutine outlives the caller's temporary string. The
  // request is a local of the coroutine, so it stays alive across the wait.
  Routine Fetch(std::string url) {
    auto request = services().web->Get(url);
    co_await *request;
    got.push_back(request->error().empty() ? request->text() : "error: " + request->error());
  }
};

// Members are destroyed in reverse order: the scene with its routines first, then the client, then
// the world, and the server last, so it is still up while the client shuts down.
struct WebClientTest : ::testing::Test {
  LocalServer server;
  TestWorld world;
  CurlWebClient web;
  Fetcher* fetcher = nullptr;
  std::unique_ptr<Scene> scene;

  void SetUp() override {
    // The fetcher's routine reaches the client through the services, so this has to be set before
    // one starts.
    world.services.web = &web;
    scene = world.MakeScene(
        [&](Scene& s) { fetcher = &s.CreateObject("Fetcher").AddComponent<Fetcher>(); });
    // Makes the scene's frames drive the client; RunUntil never polls it itself.
    scene->AddSystem(std::make_unique<WebSystem>(web));
  }
  // Sleeps in real time between frames because the server answers in real time. It gives up
  // quietly after 600 frames, at least 3 seconds, so the caller has to check `got`.
  void RunUntil(std::size_t answers) {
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
  // The slow answer takes 300 ms at roughly 5 ms a frame. A wait that blocked would let only a few
  // frames run.
  EXPECT_GT(scene->time().frameCount, 5);
}

TEST_F(WebClientTest, HttpErrorsDeliverTheBodyAndTransportErrorsTheText) {
  fetcher->StartRoutine(fetcher->Fetch(server.Url("/missing")));
  fetcher->StartRoutine(fetcher->Fetch("http://127.0.0.1:1/nothing-listens-here"));
  RunUntil(2);
  ASSERT_EQ(fetcher->got.size(), 2u);
  // 'e' sorts before '{', so the transport error is first and the JSON body second.
  std::sort(fetcher->got.begin(), fetcher->got.end());  // whichever ends first
  EXPECT_EQ(fetcher->got[0].rfind("error: ", 0), 0u) << fetcher->got[0];
  EXPECT_EQ(fetcher->got[1], "{\"error\":\"no such page\"}");
}

// Only a 2xx without a transport error succeeds; Retry-After is read in its
// seconds form and only from the last answer of a redirect chain.
TEST_F(WebClientTest, SuccessNeedsA2xxAndRetryAfterIsReadInSeconds) {
  struct Case {
    std::string path;
    bool succeeded;
    long code;
    long retryAfter;
  };
  // A retryAfter of -1 stands for no usable value: a missing header, the date form and 99999999
  // all give it. The redirect is followed to /hello, so its 302 and its Retry-After of 9 are both
  // gone from the result.
  const Case cases[] = {
      {"/hello?name=a", true, 200, -1},
      {"/missing", false, 404, -1},
      {"/busy?after=7", false, 429, 7},
      {"/busy?after=-", false, 429, -1},
      {"/busy?after=Wed,%2021%20Oct%202015%2007:28:00%20GMT", false, 429, -1},
      {"/busy?after=99999999", false, 429, -1},
      {"/moved", true, 200, -1},
  };
  for (const Case& c : cases) {
    auto request = web.Get(server.Url(c.path));
    for (int i = 0; i < 600 && !request->isDone(); ++i) {
      web.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(request->isDone()) << c.path;
    EXPECT_EQ(request->succeeded(), c.succeeded) << c.path;
    EXPECT_EQ(request->responseCode(), c.code) << c.path;
    EXPECT_EQ(request->retryAfterSeconds(), c.retryAfter) << c.path;
  }
  auto refused = web.Get("http://127.0.0.1:1/nothing-listens-here");
  // Drain carries the transfer to its end without a Poll loop, waiting at most 10 seconds.
  web.Drain(10);
  EXPECT_FALSE(refused->succeeded());
  EXPECT_EQ(refused->outcome(), refused->error());
}

TEST_F(WebClientTest, AStoppedRoutineDoesNotCancelItsTransferAndDrainFinishesIt) {
  fetcher->StartRoutine(fetcher->Fetch(server.Url("/slow")));
  auto request = web.Get(server.Url("/slow"));
  scene->Quit();  // the routine dies with the scene
  // One transfer belongs to the stopped routine and one to this test. No frame ran before the
  // count, so StartRoutine itself must have got as far as sending the request.
  EXPECT_EQ(web.outstanding(), 2);
  web.Drain(2.0);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->text(), "late");
  EXPECT_EQ(web.outstanding(), 0);
}

// Every byte value, zero bytes included, and more than one socket buffer.
std::string BinaryBody(std::size_t size) {
  std::string body(size, '\0');
  // As 7 and 256 share no factor, each full block of 256 bytes holds every value once. The i / 256
  // shifts each block by one, so byte 0 is 0 but byte 256 is 1, and a lost or swapped block shows
  // up.
  for (std::size_t i = 0; i < size; ++i)
    body[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
  return body;
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
// The body is a std::string because it may hold zero bytes.
struct PostCase {
  const char* name;
  std::string body;
  const char* contentType;
};

class WebClientPostTest : public WebClientTest {
 protected:
  // Polls the client the way frames do until `request` completes.
  void Finish(const std::shared_ptr<WebRequest>& request) {
    // Gives up after 2000 polls, at least 4 seconds. The ASSERT below ends only this helper, not
    // the test that called it.
    for (int i = 0; i < 2000 && !request->isDone(); ++i) {
      web.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(request->isDone());
  }
};

class WebClientPostBodyTest : public WebClientPostTest,
                              public ::testing::WithParamInterface<PostCase> {};

TEST_P(WebClientPostBodyTest, TheBodyArrivesByteForByteAndTheAnswerIsRead) {
  const PostCase& c = GetParam();
  auto request = web.Post(server.Url("/upload?nonce=ab12"), c.body, c.contentType);
  Finish(request);
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->responseCode(), 200);
  // With `postAnswer` empty the server answers with the number of bytes it received.
  EXPECT_EQ(request->text(), std::to_string(c.body.size()));
  std::lock_guard lock(server.mutex);
  ASSERT_EQ(server.posted.size(), 1u);
  const auto& got = server.posted[0];
  EXPECT_EQ(got.body.size(), c.body.size());
  // Compared inside EXPECT_TRUE so that a failure does not print hundreds of kilobytes of binary.
  EXPECT_TRUE(got.body == c.body) << "the body changed on the way";
  EXPECT_EQ(got.contentType, c.contentType);
  EXPECT_EQ(got.contentLength, std::to_string(c.body.size()));
  EXPECT_EQ(got.nonce, "ab12");
}

// The single zero byte is built with a count, since the literal "\0" would convert to an empty
// string.
INSTANTIATE_TEST_SUITE_P(
    Bodies, WebClientPostBodyTest,
    ::testing::Values(PostCase{"Empty", "", "application/octet-stream"},
                      PostCase{"OneZeroByte", std::string(1, '\0'), "application/octet-stream"},
                      PostCase{"EveryByteValue", BinaryBody(256), "application/octet-stream"},
                      PostCase{"LargerThanSocketBuffers", BinaryBody(300 * 1024),
                               "application/octet-stream"},
                      PostCase{"Text", "{\"a\":1}\r\n", "application/json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebClientPostTest, ARefusalDeliversItsStatusAndBody) {
  server.postStatus = 409;
  server.postAnswer = R"({"error":"ticket already used"})";
  auto request = web.Post(server.Url("/upload"), "record", "application/octet-stream");
  Finish(request);
  // A refusal is still a complete HTTP exchange, so the error stays empty and only the status
  // tells it apart.
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->responseCode(), 409);
  EXPECT_EQ(request->text(), R"({"error":"ticket already used"})");
}

TEST_F(WebClientPostTest, ABoundedPostRefusesALargerAnswerButKeepsASmallOne) {
  server.postAnswer = std::string(5000, 'x');
  // 5000 bytes exceed the bound of 4096, and no part of them is delivered: the text stays empty.
  // The second answer, 30 bytes, passes under the same bound.
  auto big = web.PostBounded(server.Url("/upload"), "r", "application/octet-stream", 4096);
  Finish(big);
  EXPECT_NE(big->error(), "");
  EXPECT_EQ(big->text(), "");
  server.postAnswer = R"({"result":{"status":"queued"}})";
  auto small = web.PostBounded(server.Url("/upload"), "r", "application/octet-stream", 4096);
  Finish(small);
  EXPECT_EQ(small->error(), "");
  EXPECT_EQ(small->text(), R"({"result":{"status":"queued"}})");
}

TEST_F(WebClientPostTest, AContentTypeWithALineBreakIsNotSent) {
  // A line break ends a header, so the rest would go out as a header of its own. The request is
  // already complete when Post returns, with nothing outstanding and no poll needed.
  auto request = web.Post(server.Url("/upload"), "r", "application/octet-stream\r\nX-Admin: yes");
  EXPECT_TRUE(request->isDone());
  EXPECT_NE(request->error(), "");
  EXPECT_EQ(web.outstanding(), 0);
  std::lock_guard lock(server.mutex);
  EXPECT_TRUE(server.posted.empty());
}

TEST_F(WebClientPostTest, APostToNoServerCompletesWithTheTransportError) {
  auto request = web.Post("http://127.0.0.1:1/upload", "r", "application/octet-stream");
  Finish(request);
  EXPECT_NE(request->error(), "");
}

TEST_F(WebClientPostTest, DrainAtQuitFinishesAPostWhoseRoutineIsGone) {
  auto request = web.Post(server.Url("/upload"), BinaryBody(4096), "application/octet-stream");
  scene->Quit();
  // No frames run after Quit, so Drain alone has to finish the post. The 4096 is the size the
  // server counted.
  web.Drain(2.0);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->text(), "4096");
}

}  // namespace
}  // namespace eggfall
