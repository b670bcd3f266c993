// The HTTP layer of the real server binary against clients that no library
// would be: pipelines, floods, slow senders, too many connections.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "RawHttp.h"
#include "ServerProcess.h"
#include "TestServer.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

class HttpLimits : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"serve",
                                       "--listen",
                                       "127.0.0.1:0",
                                       "--database",
                                       "sqlite:" + folder.path() + "/g.sqlite",
                                       "--access-log",
                                       "off"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    server = std::make_unique<ServerProcess>(arguments, kTestKey);
    ASSERT_TRUE(server->ready()) << server->Output();
  }

  // A fresh connection, one request, its answer.
  std::optional<RawResponse> Ask(const std::string& request, bool head = false) {
    RawConnection connection(server->port());
    if (!connection.Send(request)) {
      return std::nullopt;
    }
    return connection.Read(head);
  }

  static void ExpectJsonError(const std::optional<RawResponse>& answer, int status) {
    ASSERT_TRUE(answer) << status;
    EXPECT_EQ(answer->status, status) << answer->body;
    EXPECT_EQ(answer->Header("content-type"), "application/json; charset=utf-8") << status;
    Json body = Json::parse(answer->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body["error"].is_string()) << status << ": " << answer->body;
  }

  TempFolder folder;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(HttpLimits, PipelinedRequestsAreAllAnsweredInOrder) {
  Start();
  RawConnection connection(server->port());
  std::string pipeline;
  for (int i = 0; i < 10; ++i) {
    pipeline += GetText("/p" + std::to_string(i) + "/picture");
  }
  ASSERT_TRUE(connection.Send(pipeline));
  for (int i = 0; i < 10; ++i) {
    auto answer = connection.Read();
    ASSERT_TRUE(answer) << "answer " << i << " of 10 missing";
    EXPECT_EQ(answer->status, 200);
    std::string url = Json::parse(answer->body)["data"]["url"];
    EXPECT_TRUE(url.ends_with("/avatars/p" + std::to_string(i) + ".png")) << i << ": " << url;
  }
}

// Uploads are answered by the group commit's writer, not by the thread that
// read them: one connection's uploads and the reads between them must still
// come back in the order sent, each read seeing the upload before it.
TEST_F(HttpLimits, PipelinedUploadsAndReadsAreAnsweredInOrder) {
  Start({"--write-rate", "0"});
  RawConnection connection(server->port());
  std::string pipeline;
  constexpr int kUploads = 40;
  for (int i = 0; i < kUploads; ++i) {
    std::string id = "p" + std::to_string(i);
    pipeline += GetText(UpdateScoreRequest(kTestKey, id, 100 + i));
    pipeline += GetText(GetPersonalScoreRequest(kTestKey, id));
  }
  ASSERT_TRUE(connection.Send(pipeline));
  for (int i = 0; i < kUploads; ++i) {
    auto upload = connection.Read();
    ASSERT_TRUE(upload) << "upload " << i << " not answered";
    ASSERT_EQ(upload->status, 200) << upload->body;
    EXPECT_EQ(Json::parse(upload->body)["result"]["score"], 100 + i);
    auto read = connection.Read();
    ASSERT_TRUE(read) << "read " << i << " not answered";
    ASSERT_EQ(read->status, 200) << read->body;
    Json row = Json::parse(read->body)["result"];
    EXPECT_EQ(row["id"], "p" + std::to_string(i));
    EXPECT_EQ(row["score"], std::to_string(100 + i));
  }
}

// A client that hangs up while its uploads wait for their commit: the
// answers have nowhere to go, and the server neither crashes nor keeps
// others waiting, and still stops cleanly.
TEST_F(HttpLimits, AConnectionClosedWhileItsUploadsWaitLeavesTheServerWhole) {
  Start({"--write-rate", "0"});
  for (int round = 0; round < 20; ++round) {
    RawConnection connection(server->port());
    std::string pipeline;
    for (int i = 0; i < 20; ++i) {
      pipeline += GetText(UpdateScoreRequest(kTestKey, "gone" + std::to_string(i), 10 + round));
    }
    ASSERT_TRUE(connection.Send(pipeline));
  }
  auto upload = Ask(GetText(UpdateScoreRequest(kTestKey, "stays", 7)));
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->status, 200);
  auto read = Ask(GetText(GetPersonalScoreRequest(kTestKey, "stays")));
  ASSERT_TRUE(read);
  EXPECT_EQ(Json::parse(read->body)["result"]["score"], "7");
  server->Kill(SIGTERM);
  EXPECT_EQ(server->Wait(), 0) << server->Output();
}

TEST_F(HttpLimits, SlowHeaderClientsDoNotShutOthersOutAndGet408) {
  Start({"--header-timeout", "2"});
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 64; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(slow.back()->Send("G"));
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    // One more header byte from each every half second, as a slow attack does.
    const std::string rest = "ET / HTTP/1.1\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    for (std::size_t at = 0; at < rest.size() && !stop; ++at) {
      for (auto& connection : slow) {
        connection->Send(rest.substr(at, 1));
      }
      std::this_thread::sleep_for(500ms);
    }
  });
  // While every slow client holds its connection open, others are served.
  for (int i = 0; i < 20; ++i) {
    auto answer = Ask(GetText("/healthz"));
    ASSERT_TRUE(answer) << "request " << i << " not answered while slow clients hang";
    EXPECT_EQ(answer->status, 200);
  }
  int timedOut = 0;
  for (auto& connection : slow) {
    auto answer = connection->Read(false, 10s);
    if (answer && answer->status == 408) {
      ++timedOut;
      EXPECT_NE(answer->body.find("\"error\""), std::string::npos);
    }
  }
  stop = true;
  trickle.join();
  EXPECT_EQ(timedOut, 64);
}

TEST_F(HttpLimits, HeaderFloodsAreRefusedWithoutGrowingTheServer) {
  Start();
  // A million headers: refused once the header bytes pass the bound, long
  // before the client is done sending.
  {
    RawConnection connection(server->port());
    connection.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n");
    std::string chunk;
    for (int i = 0; i < 1000; ++i) {
      chunk += "X-Flood: a\r\n";
    }
    for (int i = 0; i < 1000 && connection.Send(chunk); ++i) {
    }
    auto answer = connection.Read();
    ExpectJsonError(answer, 431);
  }
  // Many small headers that fit in the bytes are still too many.
  std::vector<std::string> many;
  for (int i = 0; i < 100; ++i) {
    many.push_back("X-H" + std::to_string(i) + ": v");
  }
  ExpectJsonError(Ask(GetText("/healthz", many)), 431);
  ExpectJsonError(Ask(GetText("/" + std::string(9000, 'a'))), 414);
  ExpectJsonError(Ask("GARBAGE\r\n\r\n"), 400);
  ExpectJsonError(Ask("GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"), 413);
  // And the server still answers.
  auto answer = Ask(GetText("/healthz"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(HttpLimits, ConnectionsPastTheCapGetA503AndTheRestAreServed) {
  Start({"--max-connections", "8"});
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(held.back()->Send(GetText("/healthz")));
    ASSERT_TRUE(held.back()->Read());  // served, and kept open
  }
  RawConnection extra(server->port());
  extra.Send(GetText("/healthz"));
  auto refused = extra.Read();
  ExpectJsonError(refused, 503);
  EXPECT_EQ(refused->Header("connection"), "close");
  EXPECT_TRUE(extra.ClosedWithin(5s));
  // The held ones still work, and a place freed is taken again.
  ASSERT_TRUE(held[0]->Send(GetText("/healthz")));
  ASSERT_TRUE(held[0]->Read());
  held.pop_back();
  std::optional<RawResponse> answer;
  for (int i = 0; i < 50 && !(answer && answer->status == 200); ++i) {
    std::this_thread::sleep_for(20ms);
    answer = Ask(GetText("/healthz"));
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(HttpLimits, IdleKeepAliveConnectionsAreClosed) {
  Start({"--idle-timeout", "1"});
  RawConnection connection(server->port());
  ASSERT_TRUE(connection.Send(GetText("/healthz")));
  ASSERT_TRUE(connection.Read());
  EXPECT_TRUE(connection.ClosedWithin(10s));
}

TEST_F(HttpLimits, AnswersFollowHttpConventions) {
  Start({"--public-url", "https://eggfall.test/"});
  // Other methods: 405 with what is allowed.
  for (const char* method : {"POST", "OPTIONS", "PUT", "DELETE"}) {
    auto answer =
        Ask(std::string(method) + " /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    ExpectJsonError(answer, 405);
    EXPECT_EQ(answer->Header("allow"), "GET, HEAD") << method;
  }
  auto health = Ask(GetText("/healthz"));
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(Json::parse(health->body)["status"], "ok");
  EXPECT_TRUE(health->Header("date").ends_with(" GMT")) << health->Header("date");

  // The picture URL names the configured base, whatever Host says.
  auto picture = Ask(GetText("/ann/picture", {"Host: evil.example"})
                         .replace(GetText("/ann/picture").find("Host: 127.0.0.1\r\n"), 17, ""));
  ASSERT_TRUE(picture);
  EXPECT_EQ(Json::parse(picture->body)["data"]["url"], "https://eggfall.test/avatars/ann.png");

  // Avatars carry an ETag and answer 304 to it; HEAD has the headers only.
  auto avatar = Ask(GetText("/avatars/ann.png"));
  ASSERT_TRUE(avatar);
  std::string tag = avatar->Header("etag");
  ASSERT_FALSE(tag.empty());
  auto again = Ask(GetText("/avatars/ann.png", {"If-None-Match: " + tag}));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  auto other = Ask(GetText("/avatars/bo.png", {"If-None-Match: " + tag}));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  auto head = Ask("HEAD /avatars/ann.png HTTP/1.1\r\nHost: x\r\n\r\n", true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->Header("content-length"), std::to_string(avatar->body.size()));
  EXPECT_FALSE(again->HasHeader("content-length"));

  // Answers without a body (HEAD, 304) end where their headers end: the
  // answers pipelined behind them on the same connection stay whole.
  RawConnection pipelined(server->port());
  ASSERT_TRUE(pipelined.Send("HEAD /avatars/ann.png HTTP/1.1\r\nHost: x\r\n\r\n" +
                             GetText("/avatars/ann.png", {"If-None-Match: " + tag}) +
                             GetText("/healthz") + GetText("/avatars/ann.png")));
  auto first = pipelined.Read(true);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  auto second = pipelined.Read();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 304);
  auto third = pipelined.Read();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->body, R"({"status":"ok"})");
  auto fourth = pipelined.Read();
  ASSERT_TRUE(fourth);
  EXPECT_EQ(fourth->body, avatar->body);

  // A header full of ranges does not multiply the answer.
  std::string ranges = "Range: bytes=0-0";
  while (ranges.size() < 5800) {
    ranges += ",0-0";
  }
  auto ranged = Ask(GetText("/avatars/ann.png", {ranges}));
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->status, 200);
  EXPECT_EQ(ranged->body, avatar->body);
}

TEST_F(HttpLimits, LargeAnswersAreGzippedForClientsThatAcceptIt) {
  Start();
  for (int i = 0; i < 40; ++i) {
    std::string id = "player-with-a-long-id-" + std::to_string(i);
    ASSERT_TRUE(
        Ask(GetText(LoginRequest(kTestKey, id, "Somebody Long Named " + std::to_string(i), ""))));
  }
  std::string page = GetAllScoresRequest(kTestKey, 0, 40);
  auto plain = Ask(GetText(page));
  ASSERT_TRUE(plain);
  ASSERT_GT(plain->body.size(), 1024u);
  EXPECT_FALSE(plain->HasHeader("content-encoding"));
  auto packed = Ask(GetText(page, {"Accept-Encoding: gzip, deflate"}));
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->Header("content-encoding"), "gzip");
  EXPECT_EQ(packed->Header("content-type"), "application/json; charset=utf-8");
  EXPECT_LT(packed->body.size(), plain->body.size());
  EXPECT_EQ(Gunzip(packed->body), plain->body);
  auto refused = Ask(GetText(page, {"Accept-Encoding: gzip;q=0"}));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->HasHeader("content-encoding"));
  // Small answers stay as they are.
  auto small = Ask(GetText("/healthz", {"Accept-Encoding: gzip"}));
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->HasHeader("content-encoding"));
}

TEST_F(HttpLimits, WritesPastTheClientsBudgetGet429AndReadsGoOn) {
  Start({"--write-rate", "1", "--write-burst", "3"});
  int accepted = 0;
  int limited = 0;
  for (int i = 0; i < 6; ++i) {
    auto answer = Ask(GetText(UpdateScoreRequest(kTestKey, "ann", 10 + i)));
    ASSERT_TRUE(answer);
    if (answer->status == 200) {
      ++accepted;
    } else {
      ExpectJsonError(answer, 429);
      EXPECT_FALSE(answer->Header("retry-after").empty());
      ++limited;
    }
  }
  // One token may have come back while the six were sent.
  EXPECT_GE(accepted, 3);
  EXPECT_LE(accepted, 4);
  EXPECT_GE(limited, 2);
  for (int i = 0; i < 10; ++i) {
    auto read = Ask(GetText(GetPersonalScoreRequest(kTestKey, "ann")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
  }
  // The budget refills.
  std::this_thread::sleep_for(1500ms);
  auto later = Ask(GetText(UpdateScoreRequest(kTestKey, "ann", 99)));
  ASSERT_TRUE(later);
  EXPECT_EQ(later->status, 200);
}

}  // namespace
}  // namespace eggfall::backend::testing
