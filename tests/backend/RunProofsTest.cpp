#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "PostgresCluster.h"
#include "RawHttp.h"
#include "ServerTestBase.h"
#include "backend/commands/CommandLine.h"
#include "backend/service/RunChecker.h"
#include "backend/storage/OpenStorage.h"
#include "backend/storage/postgres/PostgresStorage.h"
#include "server/protocol/RequestBuilder.h"
#include "server/protocol/RunRequests.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

// Stands in for the game's simulation where a test needs outcomes a real
// record cannot give on demand:
// "toy:<seed>:<nonce>:<claimed>:<replayed>:<bot>[:<played ms>]".
class ToyChecker : public RunChecker {
 public:
  std::optional<std::string> ReadHeader(std::string_view bytes, RecordHeader& out) override {
    Toy toy;
    if (!Parse(bytes, toy)) {
      return "not a toy record";
    }
    out = {.seed = toy.seed,
           .nonce = toy.nonce,
           .claimedScore = toy.claimed,
           .playedMs = toy.playedMs,
           .frames = 0,
           .impossible = {}};
    return std::nullopt;
  }
  ReplayVerdict Replay(std::string_view bytes) override {
    {
      std::lock_guard lock(mutex_);
      ++replays_[std::string(bytes)];
    }
    Toy toy;
    if (!Parse(bytes, toy)) {
      ReplayVerdict refused;
      refused.error = "not a toy record";
      return refused;
    }
    return {true, "", toy.replayed, "digest-" + std::to_string(toy.replayed), toy.bot, 600, {}};
  }

  static std::string Make(std::uint32_t seed, const std::string& nonce, std::int32_t claimed,
                          std::int32_t replayed, bool bot = false, std::int64_t playedMs = 0) {
    return "toy:" + std::to_string(seed) + ":" + nonce + ":" + std::to_string(claimed) + ":" +
           std::to_string(replayed) + ":" + (bot ? "1" : "0") + ":" + std::to_string(playedMs);
  }

  // How often each record was replayed.
  std::map<std::string, int> Replays() {
    std::lock_guard lock(mutex_);
    return replays_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> replays_;
  struct Toy {
    std::uint32_t seed = 0;
    std::string nonce;
    std::int32_t claimed = 0, replayed = 0;
    bool bot = false;
    std::int64_t playedMs = 0;
  };
  static bool Parse(std::string_view bytes, Toy& toy) {
    if (!bytes.starts_with("toy:")) {
      return false;
    }
    bytes.remove_prefix(4);
    std::vector<std::string_view> parts;
    while (true) {
      std::size_t colon = bytes.find(':');
      parts.push_back(bytes.substr(0, colon));
      if (colon == std::string_view::npos) {
        break;
      }
      bytes.remove_prefix(colon + 1);
    }
    if (parts.size() != 5 && parts.size() != 6) {
      return false;
    }
    auto number = [](std::string_view text, auto& value) {
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      return error == std::errc() && end == text.data() + text.size();
    };
    toy.nonce = std::string(parts[1]);
    toy.bot = parts[4] == "1";
    return number(parts[0], toy.seed) && number(parts[2], toy.claimed) &&
           number(parts[3], toy.replayed) && (parts.size() == 5 || number(parts[5], toy.playedMs));
  }
};

class RunProofsTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Tickets one player may take at once, for tests that play many runs.
  static constexpr double kManyTickets = 1000;

  void Start(bool requireProof, double writeRate = 0, double ticketBurst = 10,
             std::int64_t maxQueued = kQueuedRunsInAll) {
    std::string skip;
    auto storage = GetParam().open(&skip);
    ASSERT_TRUE(storage) << skip;
    ServerOptions options;
    options.runChecker = std::make_shared<ToyChecker>();
    options.proof.requireProof = requireProof;
    options.proof.startWorkers = false;  // each test drives verification itself
    options.proof.ticketBurstPerPlayer = ticketBurst;
    options.proof.maxQueuedRuns = maxQueued;
    if (writeRate > 0) {
      options.writeRate = writeRate;
      options.writeBurst = 3;
    }
    server = std::make_unique<TestServer>(std::move(storage), options);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
  }

  RunProofs& proofs() { return *server->proofs(); }

  struct Ticket {
    std::string nonce;
    std::uint32_t seed = 0;
  };
  Ticket TakeTicket(const std::string& user) {
    auto result = client->Get(RunTicketRequest(kTestKey, user).c_str());
    EXPECT_TRUE(result);
    if (!result) {
      return {};
    }
    EXPECT_EQ(result->status, 200) << result->body;
    auto answer = ReadRunTicketAnswer(result->body);
    EXPECT_TRUE(answer) << result->body;
    return answer ? Ticket{answer->nonce, answer->seed} : Ticket{};
  }

  // POSTs `body` as the run of `nonce`; the status and the JSON body.
  std::pair<int, Json> Upload(const std::string& user, const std::string& nonce,
                              const std::string& body, const std::string& signedBody = "") {
    std::string target =
        UploadRunRequest(kTestKey, user, nonce, signedBody.empty() ? body : signedBody);
    auto result = client->Post(target.c_str(), body, "application/octet-stream");
    if (!result) {
      ADD_FAILURE() << "no answer";
      return {0, nullptr};
    }
    return {result->status, Json::parse(result->body, nullptr, false)};
  }

  Json Get(const std::string& target) {
    auto result = client->Get(target.c_str());
    return result ? Json::parse(result->body, nullptr, false) : Json();
  }

  Json Row(const std::string& user) {
    return Get(GetPersonalScoreRequest(kTestKey, user))["result"];
  }

  void VerifyAll() {
    while (proofs().VerifyOne()) {
    }
  }

  StoredRun Only(const std::vector<StoredRun>& runs, std::int64_t id) {
    for (const StoredRun& run : runs) {
      if (run.id == id) {
        return run;
      }
    }
    ADD_FAILURE() << "no run " << id;
    return {};
  }

  std::unique_ptr<TestServer> server;
  std::unique_ptr<httplib::Client> client;
};

TEST_P(RunProofsTest, TicketsAreFreshAndBoundToTheirUserByTheServersSecret) {
  Start(false);
  Ticket a = TakeTicket("ann");
  Ticket b = TakeTicket("ann");
  EXPECT_TRUE(IsRunNonce(a.nonce));
  EXPECT_NE(a.nonce, b.nonce);
  std::string secret = server->storage().ProofSecret();
  EXPECT_EQ(secret.size(), 32u);
  EXPECT_EQ(a.seed, RunProofs::SeedOf(secret, a.nonce, "ann"));
  EXPECT_NE(RunProofs::SeedOf(secret, a.nonce, "ann"), RunProofs::SeedOf(secret, a.nonce, "bob"));
  // Never the shared key.
  EXPECT_NE(a.seed, RunProofs::SeedOf(kTestKey, a.nonce, "ann"));
  // A wrong signature gets no ticket.
  auto forged = client->Get(RunTicketRequest("not-the-key", "ann").c_str());
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 403);
}

TEST_P(RunProofsTest, AnUploadIsQueuedOnceAndOnlyOnItsTicketsSeed) {
  Start(false);
  Ticket ticket = TakeTicket("ann");
  auto [status, body] =
      Upload("ann", ticket.nonce, ToyChecker::Make(ticket.seed, ticket.nonce, 5, 5));
  EXPECT_EQ(status, 202) << body;
  EXPECT_EQ(body["result"]["status"], "queued");
  std::string run = body["result"]["run"];

  struct Case {
    const char* what;
    std::string user, nonce, record;
    int status;
  };
  Ticket other = TakeTicket("ann");
  Ticket bobs = TakeTicket("bob");
  const std::string unknown(32, 'a');
  const Case cases[] = {
      {"the same ticket again", "ann", ticket.nonce,
       ToyChecker::Make(ticket.seed, ticket.nonce, 5, 5), 409},
      {"a seed of the player's choosing", "ann", other.nonce,
       ToyChecker::Make(other.seed + 1, other.nonce, 5, 5), 400},
      {"a record of another ticket", "ann", other.nonce,
       ToyChecker::Make(ticket.seed, ticket.nonce, 5, 5), 400},
      {"a ticket nobody was given", "ann", unknown, ToyChecker::Make(1, unknown, 5, 5), 404},
      {"another player's ticket", "ann", bobs.nonce, ToyChecker::Make(bobs.seed, bobs.nonce, 5, 5),
       404},
      {"not a record", "ann", other.nonce, "garbage \x01\x02", 400},
  };
  for (const Case& c : cases) {
    auto [refused, error] = Upload(c.user, c.nonce, c.record);
    EXPECT_EQ(refused, c.status) << c.what << ": " << error;
    EXPECT_TRUE(error["error"].is_string()) << c.what;
  }
  // The refusals took no ticket: the right record still goes in.
  EXPECT_EQ(Upload("ann", other.nonce, ToyChecker::Make(other.seed, other.nonce, 5, 5)).first, 202);

  RunTicketRow expired{std::string(32, 'e'), "ann", 7, 1000, 2000};
  server->storage().AddRunTicket(expired);
  EXPECT_EQ(Upload("ann", expired.nonce, ToyChecker::Make(7, expired.nonce, 5, 5)).first, 410);

  auto runs = server->storage().Runs(std::nullopt, 10);
  ASSERT_EQ(runs.size(), 2u);
  StoredRun first = Only(runs, std::stoll(run));
  EXPECT_EQ(first.status, RunStatus::Queued);
  EXPECT_EQ(first.userId, "ann");
  EXPECT_EQ(first.seed, ticket.seed);
  EXPECT_EQ(first.claimedScore, 5);
}

// A run cannot have been played for longer than its ticket has existed: a
// record that claims so (a long replay for the queue, uploaded the moment its
// ticket came) is refused and leaves the ticket for the real run.
TEST_P(RunProofsTest, ARecordLongerThanItsTicketsAgeIsRefused) {
  Start(false);
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::int64_t minute = 60 * 1000;
  RunTicketRow aged{std::string(32, 'd'), "ann", 7, now - 10 * minute, now + 60 * minute};
  server->storage().AddRunTicket(aged);
  Ticket fresh = TakeTicket("ann");
  struct Case {
    const char* what;
    std::string nonce;
    std::uint32_t seed;
    std::int64_t longestMs;  // refused
    std::int64_t playedMs;   // then queued on the same ticket
  };
  const Case cases[] = {
      {"a fresh ticket", fresh.nonce, fresh.seed, 100 * minute, kTicketAgeSlackMs / 2},
      {"a fresh ticket, a record just past the slack", fresh.nonce, fresh.seed,
       kTicketAgeSlackMs + 5000, 0},
      {"a ticket ten minutes old", aged.nonce, aged.seed, 12 * minute, 9 * minute},
  };
  for (const Case& c : cases) {
    auto [refused, error] =
        Upload("ann", c.nonce, ToyChecker::Make(c.seed, c.nonce, 5, 5, false, c.longestMs));
    EXPECT_EQ(refused, 400) << c.what << ": " << error;
    EXPECT_EQ(error["error"], "the record is longer than its ticket's age") << c.what;
  }
  EXPECT_TRUE(server->storage().Runs(std::nullopt, 10).empty()) << "a refused record was queued";
  for (const Case& c : cases) {
    if (c.playedMs == 0) {
      continue;  // the fresh ticket's run is the first case's
    }
    auto [status, body] =
        Upload("ann", c.nonce, ToyChecker::Make(c.seed, c.nonce, 5, 5, false, c.playedMs));
    EXPECT_EQ(status, 202) << c.what << ": " << body;
  }
  auto runs = server->storage().Runs(std::nullopt, 10);
  ASSERT_EQ(runs.size(), 2u);
  VerifyAll();
  for (const StoredRun& run : server->storage().Runs(std::nullopt, 10)) {
    EXPECT_EQ(run.status, RunStatus::Verified) << run.error;
  }
}

TEST_P(RunProofsTest, HostileRequestsGetClearStatuses) {
  Start(false);
  Ticket ticket = TakeTicket("ann");
  std::string record = ToyChecker::Make(ticket.seed, ticket.nonce, 5, 5);
  std::string target = UploadRunRequest(kTestKey, "ann", ticket.nonce, record);

  auto get = client->Get(target.c_str());
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->get_header_value("Allow"), "POST");

  auto postOther = client->Post(UpdateScoreRequest(kTestKey, "ann", 5).c_str(), "x", "text/plain");
  ASSERT_TRUE(postOther);
  EXPECT_EQ(postOther->status, 405);
  EXPECT_EQ(postOther->get_header_value("Allow"), "GET, HEAD");

  auto postTicket = client->Post(RunTicketRequest(kTestKey, "ann").c_str(), "", "text/plain");
  ASSERT_TRUE(postTicket);
  EXPECT_EQ(postTicket->status, 405);

  std::string huge(kMaxRunBodyBytes + 1, 'x');
  auto tooLarge = client->Post(UploadRunRequest(kTestKey, "ann", ticket.nonce, huge).c_str(), huge,
                               "application/octet-stream");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
  client = std::make_unique<httplib::Client>("127.0.0.1", server->port());

  EXPECT_EQ(Upload("ann", ticket.nonce, record.substr(0, record.size() - 3), record).first, 403)
      << "truncated after signing";
  EXPECT_EQ(Upload("ann", ticket.nonce, record.substr(0, 10)).first, 400) << "truncated record";
  EXPECT_EQ(Upload("ann", ticket.nonce, "").first, 400) << "no body";
  std::string garbage(4096, '\xff');
  EXPECT_EQ(Upload("ann", ticket.nonce, garbage).first, 400) << "garbage";
  // A record of the largest size is read, refused for what it is, not its size.
  std::string largest(kMaxRunBodyBytes, 'y');
  EXPECT_EQ(Upload("ann", ticket.nonce, largest).first, 400);
  // None of it took the ticket.
  EXPECT_EQ(Upload("ann", ticket.nonce, record).first, 202);
}

// What curl does past 1 KB (asks before sending the body), and a POST with
// a request pipelined behind it on one connection.
TEST_P(RunProofsTest, AnUploadThatAsksFirstAndOneWithARequestBehindIt) {
  Start(false);
  Ticket first = TakeTicket("ann");
  Ticket second = TakeTicket("ann");
  auto post = [](const std::string& nonce, const std::string& body, bool expect) {
    return "POST " + UploadRunRequest(kTestKey, "ann", nonce, body) +
           " HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + (expect ? "Expect: 100-continue\r\n" : "") +
           "\r\n";
  };
  std::string body = ToyChecker::Make(first.seed, first.nonce, 5, 5);
  RawConnection asking(server->port());
  ASSERT_TRUE(asking.Send(post(first.nonce, body, true)));
  auto proceed = asking.Read(true);
  ASSERT_TRUE(proceed);
  EXPECT_EQ(proceed->status, 100);
  ASSERT_TRUE(asking.Send(body));
  auto queued = asking.Read();
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->status, 202) << queued->body;

  std::string other = ToyChecker::Make(second.seed, second.nonce, 6, 6);
  RawConnection pipelined(server->port());
  ASSERT_TRUE(pipelined.Send(post(second.nonce, other, false) + other + "GET " +
                             GetPersonalScoreRequest(kTestKey, "nobody") +
                             " HTTP/1.1\r\nHost: x\r\n\r\n"));
  auto upload = pipelined.Read();
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->status, 202) << upload->body;
  auto next = pipelined.Read();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 404) << next->body;
}

TEST_P(RunProofsTest, TicketsAndUploadsShareTheWriteLimit) {
  Start(false, 0.001);
  int limited = 0;
  for (int i = 0; i < 5; ++i) {
    auto result = client->Get(RunTicketRequest(kTestKey, "ann").c_str());
    ASSERT_TRUE(result);
    limited += result->status == 429;
  }
  EXPECT_EQ(limited, 2);
}

// What one player may ask of the verification queue is bounded, and so is
// everybody's: past it the upload is told when to come back and its ticket
// stays unused.
TEST_P(RunProofsTest, QueuedRunsAreBoundedPerPlayerAndInAll) {
  Start(false, 0, kManyTickets, 6);
  auto upload = [&](const std::string& user, const Ticket& ticket) {
    std::string record = ToyChecker::Make(ticket.seed, ticket.nonce, 5, 5);
    return client->Post(UploadRunRequest(kTestKey, user, ticket.nonce, record).c_str(), record,
                        "application/octet-stream");
  };
  for (std::int64_t i = 0; i < kQueuedRunsPerPlayer; ++i) {
    ASSERT_EQ(upload("ann", TakeTicket("ann"))->status, 202);
  }
  Ticket waiting = TakeTicket("ann");
  auto full = upload("ann", waiting);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 429) << full->body;
  EXPECT_EQ(full->get_header_value("Retry-After"), "10");
  // Others still get in, up to everybody's bound (6 here).
  ASSERT_EQ(upload("bob", TakeTicket("bob"))->status, 202);
  ASSERT_EQ(upload("cy", TakeTicket("cy"))->status, 202);
  auto all = upload("dee", TakeTicket("dee"));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->status, 503) << all->body;
  EXPECT_EQ(all->get_header_value("Retry-After"), "30");
  // Once one of the player's runs is replayed, the waiting ticket goes in.
  ASSERT_TRUE(proofs().VerifyOne());
  EXPECT_EQ(upload("ann", waiting)->status, 202);
}

// Replaying a run costs its play, and it is charged to the player who sent
// it: an hour's uploads add up to an hour of play at most, and the queue
// takes the runs of the players charged least first.
TEST_P(RunProofsTest, ReplayTimeIsChargedToItsPlayerAndTheQueueIsFair) {
  Start(false, 0, kManyTickets);
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::int64_t minute = 60 * 1000;
  unsigned nonces = 0;
  // Tickets two hours old: their age allows any of these runs.
  auto aged = [&](const std::string& user) {
    char nonce[33];
    std::snprintf(nonce, sizeof nonce, "%032x", ++nonces);
    server->storage().AddRunTicket({nonce, user, 7, now - 120 * minute, now + 60 * minute});
    return Ticket{nonce, 7};
  };
  auto upload = [&](const std::string& user, std::int64_t playedMs) {
    Ticket ticket = aged(user);
    return Upload(user, ticket.nonce,
                  ToyChecker::Make(ticket.seed, ticket.nonce, 5, 5, false, playedMs))
        .first;
  };
  // Ann plays four runs of twelve minutes, then Bob one.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(upload("ann", 12 * minute), 202);
  }
  ASSERT_EQ(upload("bob", 12 * minute), 202);
  std::vector<std::string> order;
  while (server->storage().VerifyNextRun([&](const QueuedRun& run) {
    order.push_back(run.userId);
    RunOutcome outcome;
    outcome.status = RunStatus::Verified;
    outcome.verifiedScore = run.claimedScore;
    return outcome;
  })) {
  }
  EXPECT_EQ(order, (std::vector<std::string>{"ann", "bob", "ann", "ann", "ann"}));
  // Ann's hour holds 48 minutes of play: twelve more would pass it.
  EXPECT_EQ(upload("ann", 12 * minute + kTicketAgeSlackMs + 1000), 429);
  EXPECT_EQ(upload("ann", 12 * minute), 202);
  EXPECT_EQ(upload("bob", 40 * minute), 202);
}

// Tickets are limited per player as well as per address: a player's id on
// many addresses does not fill the ticket table.
TEST_P(RunProofsTest, TicketsAreLimitedPerPlayer) {
  Start(false);
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(TakeTicket("ann").nonce.empty());
  }
  auto refused = client->Get(RunTicketRequest(kTestKey, "ann").c_str());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429) << refused->body;
  EXPECT_EQ(refused->get_header_value("Retry-After"), "5");
  EXPECT_FALSE(TakeTicket("bob").nonce.empty()) << "another player is not held up";
}

TEST_P(RunProofsTest, WithProofRequiredOnlyVerifiedHumanRunsReachTheBoard) {
  Start(true);
  Get(LoginRequest(kTestKey, "ann", "Ann", ""));
  // A forged plain upload answers as before but does not touch the board.
  EXPECT_EQ(Get(UpdateScoreRequest(kTestKey, "ann", 2147483647))["result"]["score"], 2147483647);
  EXPECT_EQ(Row("ann")["score"], "0");
  EXPECT_EQ(Row("ann")["verified"], false);
  // The login answer keeps the player's own best.
  EXPECT_EQ(Get(LoginRequest(kTestKey, "ann", "Ann", ""))["result"]["score"], 2147483647);

  Ticket played = TakeTicket("ann");
  Ticket bot = TakeTicket("ann");
  Ticket lying = TakeTicket("ann");
  auto [status, queued] =
      Upload("ann", played.nonce, ToyChecker::Make(played.seed, played.nonce, 300, 300));
  ASSERT_EQ(status, 202);
  Upload("ann", bot.nonce, ToyChecker::Make(bot.seed, bot.nonce, 900, 900, true));
  Upload("ann", lying.nonce, ToyChecker::Make(lying.seed, lying.nonce, 5000, 40));
  // The answer came before any verification.
  EXPECT_EQ(server->storage().Runs(std::nullopt, 10).at(0).status, RunStatus::Queued);
  EXPECT_EQ(Row("ann")["score"], "0");

  VerifyAll();
  auto runs = server->storage().Runs(std::nullopt, 10);
  ASSERT_EQ(runs.size(), 3u);
  std::int64_t first = std::stoll(queued["result"]["run"].get<std::string>());
  EXPECT_EQ(Only(runs, first).status, RunStatus::Verified);
  EXPECT_EQ(Only(runs, first).verifiedScore, 300);
  EXPECT_EQ(Only(runs, first).digest, "digest-300");
  EXPECT_EQ(Only(runs, first + 1).status, RunStatus::Bot);
  EXPECT_EQ(Only(runs, first + 2).status, RunStatus::Failed);
  EXPECT_EQ(Only(runs, first + 2).error, "claimed 5000, the replay reached 40");
  auto failed = server->storage().Runs(RunStatus::Failed, 10);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].id, first + 2);

  Json row = Row("ann");
  EXPECT_EQ(row["score"], "300");
  EXPECT_EQ(row["verified"], true);
  Json page = Get(GetAllScoresRequest(kTestKey, 0, 10));
  ASSERT_EQ(page["result"].size(), 1u);
  EXPECT_EQ(page["result"][0]["score"], "300");
  EXPECT_EQ(page["result"][0]["verified"], true);
  EXPECT_FALSE(proofs().VerifyOne());
}

TEST_P(RunProofsTest, WithoutProofRequiredTheBoardIsAsBeforeAndGainsTheMark) {
  Start(false);
  Get(LoginRequest(kTestKey, "ann", "Ann", ""));
  Get(LoginRequest(kTestKey, "bob", "Bob", ""));
  EXPECT_EQ(Get(UpdateScoreRequest(kTestKey, "ann", 300))["result"]["score"], 300);
  EXPECT_EQ(Get(UpdateScoreRequest(kTestKey, "bob", 500))["result"]["score"], 500);
  Ticket ticket = TakeTicket("ann");
  Upload("ann", ticket.nonce, ToyChecker::Make(ticket.seed, ticket.nonce, 300, 300));
  Ticket bobs = TakeTicket("bob");
  Upload("bob", bobs.nonce, ToyChecker::Make(bobs.seed, bobs.nonce, 500, 500, true));
  // Read before the verification: a page kept in memory must gain the mark too.
  ASSERT_EQ(Get(GetAllScoresRequest(kTestKey, 0, 10))["result"][1]["verified"], false);
  VerifyAll();
  Json page = Get(GetAllScoresRequest(kTestKey, 0, 10));
  ASSERT_EQ(page["result"].size(), 2u);
  EXPECT_EQ(page["result"][0]["id"], "bob");
  EXPECT_EQ(page["result"][0]["verified"], false) << "a bot run earns no mark";
  EXPECT_EQ(page["result"][1]["id"], "ann");
  EXPECT_EQ(page["result"][1]["verified"], true);
  // A better plain score shows, without the mark.
  Get(UpdateScoreRequest(kTestKey, "ann", 301));
  EXPECT_EQ(Row("ann")["score"], "301");
  EXPECT_EQ(Row("ann")["verified"], false);
}

TEST_P(RunProofsTest, WorkersShareTheQueueAndReplayEachRunOnce) {
  Start(false);
  const int kRuns = 24;
  for (int i = 0; i < kRuns; ++i) {
    // Eight players, three runs each: within what one player may queue.
    const std::string user = "p" + std::to_string(i % 8);
    Ticket ticket = TakeTicket(user);
    ASSERT_EQ(Upload(user, ticket.nonce, ToyChecker::Make(ticket.seed, ticket.nonce, i, i)).first,
              202);
  }
  // SQLite has one verifying thread per file; PostgreSQL hands each of many
  // a different run (from however many processes).
  const int workers = GetParam().name == "Sqlite" ? 1 : 4;
  std::mutex mutex;
  std::multiset<std::int64_t> replayed;
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      while (server->storage().VerifyNextRun([&](const QueuedRun& run) {
        {
          std::lock_guard lock(mutex);
          replayed.insert(run.id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        RunOutcome outcome;
        outcome.status = RunStatus::Verified;
        outcome.verifiedScore = run.claimedScore;
        return outcome;
      })) {
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(replayed.size(), static_cast<std::size_t>(kRuns));
  EXPECT_EQ(std::set<std::int64_t>(replayed.begin(), replayed.end()).size(),
            static_cast<std::size_t>(kRuns));
  for (const StoredRun& run : server->storage().Runs(std::nullopt, 100)) {
    EXPECT_EQ(run.status, RunStatus::Verified);
  }
}

TEST_P(RunProofsTest, APlayersOldRunsGoButTheirBestStays) {
  Start(false, 0, kManyTickets);
  const int kRuns = static_cast<int>(kRunsKeptPerPlayer) + 3;
  for (int i = 0; i < kRuns; ++i) {
    // Each verified before the next: one player's queue holds a few.
    VerifyAll();
    Ticket ticket = TakeTicket("ann");
    // The first is the verified best; the others fail (a claim the replay
    // does not reach), as a flood would.
    std::int32_t claimed = i == 0 ? 9000 : 10;
    std::int32_t replayed = i == 0 ? 9000 : 1;
    ASSERT_EQ(
        Upload("ann", ticket.nonce, ToyChecker::Make(ticket.seed, ticket.nonce, claimed, replayed))
            .first,
        202);
  }
  Ticket bobs = TakeTicket("bob");
  Upload("bob", bobs.nonce, ToyChecker::Make(bobs.seed, bobs.nonce, 5, 5));
  VerifyAll();
  auto runs = server->storage().Runs(std::nullopt, 1000);
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(kRunsKeptPerPlayer) + 2);
  EXPECT_EQ(runs.back().verifiedScore, 9000) << "the best is kept";
  EXPECT_EQ(runs.back().status, RunStatus::Verified);
  EXPECT_EQ(runs.front().userId, "bob");
}

INSTANTIATE_TEST_SUITE_P(Engines, RunProofsTest,
                         ::testing::Values(SqliteEngine(), PostgresEngine()), EngineName);

// Two server processes on one PostgreSQL, each with its own verifying
// threads, share the queue: every run is replayed once, whichever process
// took it in.
TEST(RunQueue, ServerProcessesOnOnePostgresShareTheWork) {
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  ASSERT_TRUE(cluster) << skip;
  const std::string database = cluster->NewDatabase();
  auto checker = std::make_shared<ToyChecker>();
  std::vector<std::unique_ptr<TestServer>> servers;
  for (int i = 0; i < 2; ++i) {
    ServerOptions options;
    options.runChecker = checker;
    options.proof.verifyThreads = 3;
    servers.push_back(
        std::make_unique<TestServer>(std::make_unique<PostgresStorage>(database), options));
  }
  const int kRuns = 30;
  std::set<std::string> records;
  for (int i = 0; i < kRuns; ++i) {
    httplib::Client client("127.0.0.1", servers[i % 2]->port());
    // Ten players, three runs each: within what one player may queue.
    const std::string user = "p" + std::to_string(i % 10);
    auto ticket = client.Get(RunTicketRequest(kTestKey, user).c_str());
    ASSERT_TRUE(ticket);
    auto answer = ReadRunTicketAnswer(ticket->body);
    ASSERT_TRUE(answer) << ticket->body;
    std::string record = ToyChecker::Make(answer->seed, answer->nonce, i, i);
    records.insert(record);
    auto upload = client.Post(UploadRunRequest(kTestKey, user, answer->nonce, record).c_str(),
                              record, "application/octet-stream");
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->status, 202) << upload->body;
  }
  for (int wait = 0; wait < 300; ++wait) {
    auto runs = servers[0]->storage().Runs(std::nullopt, 100);
    if (std::none_of(runs.begin(), runs.end(),
                     [](const StoredRun& run) { return run.status == RunStatus::Queued; })) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  auto replays = checker->Replays();
  EXPECT_EQ(replays.size(), records.size());
  for (const auto& [record, count] : replays) {
    EXPECT_EQ(count, 1) << record;
  }
  for (const StoredRun& run : servers[1]->storage().Runs(std::nullopt, 100)) {
    EXPECT_EQ(run.status, RunStatus::Verified) << run.id;
  }
  for (auto& server : servers) {
    EXPECT_NE(server->LogText().find("\"run_verified\""), std::string::npos)
        << "each process verified some";
  }
}

// The operator's list, on both engines, shows what the devices sent without
// letting it act on the terminal.
TEST(RunsList, ShowsRunsAndTheFailedAndSuspectOnesSafely) {
  TempFolder folder;
  std::vector<std::string> locations = {"sqlite:" + folder.path() + "/runs.sqlite"};
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  ASSERT_TRUE(cluster) << skip;
  locations.push_back(cluster->NewDatabase());
  for (const std::string& location : locations) {
    {
      auto storage = OpenStorage(location, {});
      // Stored straight, as an older or careless writer might have.
      const std::string user = "evil\x1b[2J\xc2\x9b\xe2\x80\xae\xe2\x81\xa6";
      for (int i = 0; i < 3; ++i) {
        std::string nonce(32, static_cast<char>('a' + i));
        storage->AddRunTicket({nonce, user, 9, 0, 1LL << 50});
        NewRun run{user, nonce, 9, 100 + i, "bytes", 1'700'000'000'000};
        ASSERT_EQ(storage->StoreRun(run, 5).verdict, RunUploadVerdict::Queued);
      }
      storage->VerifyNextRun([](const QueuedRun& run) {
        RunOutcome outcome;
        outcome.status = RunStatus::Failed;
        outcome.verifiedScore = run.claimedScore - 1;
        outcome.error = "bad\nline";
        outcome.finishedAtMs = 1'700'000'001'000;
        return outcome;
      });
      storage->VerifyNextRun([](const QueuedRun& run) {
        RunOutcome outcome;
        outcome.status = RunStatus::Suspect;
        outcome.verifiedScore = run.claimedScore;
        outcome.error = "7 of 8 moves \x1b[31mtoo fast";
        outcome.finishedAtMs = 1'700'000'002'000;
        return outcome;
      });
    }
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({"runs", "list", "--database", location}, out, err), 0) << err.str();
    std::string all = out.str();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3) << all;
    EXPECT_EQ(all.find('\x1b'), std::string::npos);
    EXPECT_NE(all.find("evil\\u001b[2J\\u009b\\u202e\\u2066"), std::string::npos) << all;
    EXPECT_NE(all.find("\tqueued\t"), std::string::npos) << all;

    std::ostringstream failed;
    ASSERT_EQ(RunCommandLine({"runs", "list", "--failed", "--database", location}, failed, err), 0);
    EXPECT_EQ(
        failed.str(),
        "1\t2023-11-14T22:13:20.000Z\tfailed\tevil\\u001b[2J\\u009b\\u202e\\u2066\t100\t99\t0\t5\t"
        "2023-11-14T22:13:21.000Z\t\tbad\\u000aline\n")
        << location;
    std::ostringstream suspect;
    ASSERT_EQ(RunCommandLine({"runs", "list", "--suspect", "--database", location}, suspect, err),
              0);
    EXPECT_EQ(
        suspect.str(),
        "2\t2023-11-14T22:13:20.000Z\tsuspect\tevil\\u001b[2J\\u009b\\u202e\\u2066\t101\t101\t0\t"
        "5\t2023-11-14T22:13:22.000Z\t\t7 of 8 moves \\u001b[31mtoo fast\n")
        << location;
    std::ostringstream ignored;
    EXPECT_EQ(RunCommandLine({"runs", "list", "--fialed", "--database", location}, ignored, err),
              2);
    EXPECT_EQ(RunCommandLine({"runs", "list", "--failed", "--suspect", "--database", location},
                             ignored, err),
              2);
  }
}

// Switching proofs on shows only verified bests; the rest stays stored and
// shows again when they are switched off. Plain uploads in between never
// replace a verified best on the board.
TEST(ProofMode, SwitchingItOnShowsOnlyVerifiedBestsAndOffShowsTheRestAgain) {
  TempFolder folder;
  std::vector<std::string> locations = {"sqlite:" + folder.path() + "/mode.sqlite"};
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  ASSERT_TRUE(cluster) << skip;
  locations.push_back(cluster->NewDatabase());
  for (const std::string& location : locations) {
    auto serve = [&](bool requireProof) {
      ServerOptions options;
      options.runChecker = std::make_shared<ToyChecker>();
      options.proof.requireProof = requireProof;
      options.proof.startWorkers = false;
      return std::make_unique<TestServer>(OpenStorage(location, {}), options);
    };
    auto get = [](TestServer& server, const std::string& target) {
      auto result = server.Get(target);
      return result ? Json::parse(result->body, nullptr, false) : Json();
    };
    auto board = [&](TestServer& server) {
      std::vector<std::pair<std::string, std::string>> rows;
      Json page = get(server, GetAllScoresRequest(kTestKey, 0, 10));
      for (const Json& row : page["result"]) {
        rows.emplace_back(row["id"].get<std::string>(), row["score"].get<std::string>());
      }
      return rows;
    };
    using Rows = std::vector<std::pair<std::string, std::string>>;
    {
      auto off = serve(false);
      get(*off, UpdateScoreRequest(kTestKey, "ann", 500));
      get(*off, UpdateScoreRequest(kTestKey, "bob", 300));
      httplib::Client client("127.0.0.1", off->port());
      auto ticket =
          ReadRunTicketAnswer(client.Get(RunTicketRequest(kTestKey, "bob").c_str())->body);
      ASSERT_TRUE(ticket);
      std::string record = ToyChecker::Make(ticket->seed, ticket->nonce, 200, 200);
      ASSERT_EQ(client
                    .Post(UploadRunRequest(kTestKey, "bob", ticket->nonce, record).c_str(), record,
                          "application/octet-stream")
                    ->status,
                202);
      while (off->proofs()->VerifyOne()) {
      }
      EXPECT_EQ(board(*off), (Rows{{"ann", "500"}, {"bob", "300"}})) << location;
    }
    {
      auto on = serve(true);
      EXPECT_EQ(board(*on), (Rows{{"bob", "200"}, {"ann", "0"}})) << location;
      // A plain upload answers as before and stays off the board.
      EXPECT_EQ(get(*on, UpdateScoreRequest(kTestKey, "ann", 900))["result"]["score"], 900);
      EXPECT_EQ(get(*on, LoginRequest(kTestKey, "bob", "Bob", ""))["result"]["score"], 300)
          << "the game's own high score does not drop";
      EXPECT_EQ(board(*on), (Rows{{"bob", "200"}, {"ann", "0"}})) << location;
    }
    {
      auto off = serve(false);
      EXPECT_EQ(board(*off), (Rows{{"ann", "900"}, {"bob", "300"}})) << location;
      get(*off, UpdateScoreRequest(kTestKey, "bob", 1000));
    }
    {
      // A spell without proofs does not put its plain scores above a
      // verified best once they are on again.
      auto on = serve(true);
      EXPECT_EQ(board(*on), (Rows{{"bob", "200"}, {"ann", "0"}})) << location;
      EXPECT_EQ(get(*on, GetPersonalScoreRequest(kTestKey, "bob"))["result"]["verified"], true);
    }
  }
}

// Every server process on one PostgreSQL agrees on whether proof is
// required: one with the other setting refuses to start while one runs.
TEST(ProofMode, ServersOnOnePostgresAgreeOnIt) {
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  ASSERT_TRUE(cluster) << skip;
  const std::string database = cluster->NewDatabase();
  auto serve = [&](bool requireProof) {
    ServerOptions options;
    options.runChecker = std::make_shared<ToyChecker>();
    options.proof.requireProof = requireProof;
    options.proof.startWorkers = false;
    return std::make_unique<TestServer>(std::make_unique<PostgresStorage>(database), options);
  };
  {
    auto first = serve(true);
    auto second = serve(true);  // the same setting: both run
    try {
      serve(false);
      ADD_FAILURE() << "a server without proofs started beside one with them";
    } catch (const StorageError& error) {
      EXPECT_NE(std::string(error.what()).find("runs with --require-proof"), std::string::npos)
          << error.what();
    }
  }
  // Once they have stopped, the setting may change.
  auto after = serve(false);
  EXPECT_THROW(serve(true), StorageError);
}

}  // namespace
}  // namespace eggfall::backend::testing
