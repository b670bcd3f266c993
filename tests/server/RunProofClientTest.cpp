// Run tickets and run uploads on the whole game scene against a game server
// on 127.0.0.1: when tickets are asked for, which ones a run may take, and
// what goes up after a run.
#include "server/RunProofClient.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "server/OnlineWorld.h"
#include "server/ServerCall.h"
#include "server/ServerManager.h"
#include "server/protocol/RunRequests.h"
#include "services/FacebookManager.h"

namespace eggfall {
namespace {

using test::OnlineWorld;

// A well-formed nonce made of one repeated digit: Nonce('a') is 32 times "a". Using another letter
// for each answer shows which answer a ticket came from.
std::string Nonce(char hex) {
  return std::string(32, hex);
}

// Seed and lifetime are passed as text, so a case can send values that no ticket may hold, such as
// the seed "4294967296".
std::string TicketAnswer(const std::string& nonce, const std::string& seed,
                         const std::string& expiresIn) {
  return R"({"result":{"nonce":")" + nonce + R"(","seed":")" + seed + R"(","expiresIn":")" +
         expiresIn + R"("}})";
}

// Every byte value, as an encoded record may hold.
std::string RecordBytes(std::size_t size) {
  // The step 31 is odd, so 256 neighbouring indexes give 256 different bytes: 7, 38, 69 and so on,
  // with the zero byte at index 231. Code that treated the record as a C string would cut it
  // there. Records shorter than 256 bytes hold only some of the values.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 31 + 7) & 0xff);
  return bytes;
}

struct RunProofClientTest : ::testing::Test {
  OnlineWorld online;
  // Belongs to the scene, not to the test; it is set once the scene has started.
  RunProofClient* proof = nullptr;
  // The user id at the start of the test. It stays as it was when a test later changes myUserId to
  // play a sign-in.
  std::string me;

  void SetUp() override {
    // The answers are set before the scene starts, so no request can arrive ahead of them. Tests
    // override single actions afterwards.
    online.server.Answer("login", R"({"result":{"score":10}})");
    online.server.Answer("getRunTicket", TicketAnswer(Nonce('a'), "4000000000", "600"));
    online.server.Answer("uploadRun", 202, R"({"result":{"run":"17","status":"queued"}})");
    online.Start();
    online.Frames(2);
    proof = RunProofClient::Instance;
    ASSERT_NE(proof, nullptr);
    ASSERT_NE(FacebookManager::Instance, nullptr);
    // Without spacing, a wanted ticket is asked for on the next frame, which Settle relies on. The
    // spacing test sets its own value.
    proof->minSecondsBetweenRequests = 0;
    me = FacebookManager::Instance->myUserId;
  }

  // Counts what reached the server, whatever it answered, so refused asks count too.
  std::size_t Requests() { return online.server.seen("getRunTicket").size(); }
  std::size_t Uploads() { return online.server.seen("uploadRun").size(); }

  // A failed ASSERT in here or in Settle leaves only the helper; the test itself goes on to its
  // next line. The entry waited for tells that the login has ended, not that a score was taken.
  void LogIn() {
    FacebookManager::Instance->StartRoutine(ServerManager::Instance->LogIn(me, "P", "", ""));
    ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("<Server> Logged In"); }));
  }
  // Runs a frame (which may send a request), then until the ticket request
  // in flight has been answered.
  void Settle() {
    // The ask goes out during a frame. Without this one fetching() could still be false, and the
    // wait below would end before anything was sent.
    online.Frames(1);
    ASSERT_TRUE(online.RunUntil([&] { return !proof->fetching(); }));
    online.Frames(1);
  }
  // Changes only what the device reports. The stub server keeps running, so an ask sent while
  // "offline" would still show up in Requests().
  void SetReachable(bool on) {
    online.world.device.SetInternetReachability(on ? NetworkReachability::ReachableViaCarrier
                                                   : NetworkReachability::NotReachable);
  }
  int UnverifiedLines() { return online.world.log.Count("stay unverified"); }
};

TEST_F(RunProofClientTest, ALoginFetchesASignedTicketThatARunTakesAtOnce) {
  // SetUp has already run two frames, so the client had its chance to ask.
  EXPECT_EQ(Requests(), 0u) << "nothing is asked for before the login";
  LogIn();
  Settle();
  auto seen = online.server.seen("getRunTicket");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].param("userId"), me);
  EXPECT_EQ(seen[0].param("apiKey"), RunTicketSignature(OnlineWorld::kKey, me));
  // The three are action, userId and apiKey; a further parameter would not be covered by the
  // signature compared above.
  EXPECT_EQ(seen[0].params.size(), 3u) << seen[0].target;
  ASSERT_TRUE(proof->heldTicket());

  // Changed while the first ticket is held: getting 'a' now and 'b' after the next ask proves that
  // the second ticket is a new one.
  online.server.Answer("getRunTicket", TicketAnswer(Nonce('b'), "5", "600"));
  // Taken without a frame passing: a run never waits for the network.
  auto ticket = proof->TakeTicket();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->nonce, Nonce('a'));
  // Above 2147483647, so a seed read into a signed 32-bit number would not come back unchanged.
  EXPECT_EQ(ticket->seed, 4000000000u);
  EXPECT_EQ(ticket->userId, me);
  EXPECT_FALSE(proof->heldTicket()) << "a ticket is handed out once";
  // The next run's ticket is asked for at once.
  Settle();
  EXPECT_EQ(Requests(), 2u);
  ASSERT_TRUE(proof->heldTicket());
  EXPECT_EQ(proof->heldTicket()->nonce, Nonce('b'));
  EXPECT_EQ(UnverifiedLines(), 0);
}

struct NoTicketCase {
  const char* name;
  int status;
  std::string body;
  const char* logged;  // part of the one line written
  // Requests one ask sends: a busy server's 429 is asked again a few times.
  std::size_t perAsk = 1;
};

class NoTicketTest : public RunProofClientTest,
                     public ::testing::WithParamInterface<NoTicketCase> {};

TEST_P(NoTicketTest, RunsGetALocalSeedAndTheStretchIsLoggedOnce) {
  const NoTicketCase& c = GetParam();
  online.server.Answer("getRunTicket", c.status, c.body);
  LogIn();
  Settle();
  EXPECT_EQ(Requests(), c.perAsk);
  EXPECT_FALSE(proof->heldTicket());
  EXPECT_FALSE(proof->TakeTicket()) << "the run plays on with a local seed";
  Settle();  // the next run's ask, refused the same way
  EXPECT_FALSE(proof->TakeTicket());
  Settle();
  EXPECT_EQ(Requests(), 3 * c.perAsk) << "one ask per run, never a loop";
  online.Frames(120);
  EXPECT_EQ(Requests(), 3 * c.perAsk);
  EXPECT_EQ(UnverifiedLines(), 1);
  EXPECT_TRUE(online.world.log.Contains(c.logged)) << c.name;
  EXPECT_TRUE(online.world.log.Contains("<Server> "));

  // The server learns the action: the next ticket is held and said so.
  online.server.Answer("getRunTicket", 200, TicketAnswer(Nonce('c'), "1", "600"));
  EXPECT_FALSE(proof->TakeTicket());
  Settle();
  ASSERT_TRUE(proof->heldTicket());
  EXPECT_TRUE(online.world.log.Contains("<Server> Run ticket ready; runs are verified again"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NoTicketTest,
    ::testing::Values(
        NoTicketCase{"UnknownAction", 400, R"({"error":"unknown action"})",
                     "No run ticket (HTTP 400: unknown action); runs are played with a local "
                     "seed and stay unverified"},
        NoTicketCase{"BadSignature", 403, R"({"error":"bad signature"})", "HTTP 403"},
        NoTicketCase{"Rate", 429, "", "HTTP 429", 1 + ServerCall::kMaxRetries},
        NoTicketCase{"NoResult", 200, "{}", "The run ticket answer was not readable"},
        NoTicketCase{"NotJson", 200, "<html>ok</html>", "not readable"},
        NoTicketCase{"SeedOutOfRange", 200, TicketAnswer(Nonce('a'), "4294967296", "60"),
                     "not readable"},
        NoTicketCase{"ShortNonce", 200, TicketAnswer("abc", "1", "60"), "not readable"},
        NoTicketCase{"HugeAnswer", 200, std::string(64 * 1024, ' ') + "{}", "larger than"},
        NoTicketCase{"ControlCharactersInTheError", 400, "{\"error\":\"a\\u001b[31mb\"}",
                     "HTTP 400: a[31mb)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunProofClientTest, OfflineNothingIsAskedAndRunsAreUnverified) {
  LogIn();
  Settle();
  // Frees the place for a second ticket, so the two requests counted below are the login's and
  // this run's.
  ASSERT_TRUE(proof->TakeTicket());
  Settle();
  ASSERT_TRUE(proof->heldTicket());
  SetReachable(false);
  online.Frames(2);
  // The held ticket still starts a run; after it, offline, nothing is asked.
  EXPECT_TRUE(proof->TakeTicket());
  EXPECT_FALSE(proof->TakeTicket());
  EXPECT_FALSE(proof->TakeTicket());
  online.Frames(60);
  EXPECT_EQ(Requests(), 2u);
  // Several takes and sixty frames offline still leave a single line.
  EXPECT_EQ(online.world.log.Count("Offline: no run ticket; runs are played with a local seed"), 1);
  // Back online: one ask, and the next run is verified again.
  SetReachable(true);
  // The ask left open by the offline takes goes out now, without another run having to start.
  Settle();
  EXPECT_EQ(Requests(), 3u);
  EXPECT_TRUE(proof->TakeTicket());
}

TEST_F(RunProofClientTest, ATicketNearItsEndIsReplacedAndNeverHandedOut) {
  online.server.Answer("getRunTicket", TicketAnswer(Nonce('a'), "1", "2"));
  LogIn();
  Settle();
  ASSERT_TRUE(proof->heldTicket());
  // Set before the wait, because the client replaces the ticket by itself during these frames and
  // must then get 'b'.
  online.server.Answer("getRunTicket", TicketAnswer(Nonce('b'), "2", "600"));
  online.Frames(150);  // 2.5 s: the first one is past its life
  Settle();
  // One replacement only: the new ticket lasts 600 seconds and gives no reason to ask again.
  EXPECT_EQ(Requests(), 2u);
  // And when no new one comes, none is handed out at all.
  online.server.Answer("getRunTicket", TicketAnswer(Nonce('c'), "3", "2"));
  auto ticket = proof->TakeTicket();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->nonce, Nonce('b'));
  Settle();
  ASSERT_TRUE(proof->heldTicket());
  // The held ticket 'c' lives for 2 seconds and its replacement is refused, so after 150 frames
  // the client has nothing valid left to give.
  online.server.Answer("getRunTicket", 503, "");
  online.Frames(150);
  Settle();
  EXPECT_FALSE(proof->TakeTicket());
}

TEST_F(RunProofClientTest, ASignInReplacesTheGuestsTicketWithThePlayers) {
  LogIn();
  Settle();
  ASSERT_EQ(proof->heldTicket()->userId, me);
  // From here on the server hands out 'd', so the nonce checked at the end cannot be that of the
  // guest's ticket.
  online.server.Answer("getRunTicket", TicketAnswer(Nonce('d'), "9", "600"));
  FacebookManager::Instance->myUserId = "social-42";
  EXPECT_FALSE(proof->TakeTicket()) << "the guest's ticket would credit the guest";
  Settle();
  auto seen = online.server.seen("getRunTicket");
  // A lower bound, since what counts is whom the latest ask names and not how many were needed.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back().param("userId"), "social-42");
  auto ticket = proof->TakeTicket();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->userId, "social-42");
  EXPECT_EQ(ticket->nonce, Nonce('d'));
}

TEST_F(RunProofClientTest, AnUploadPostsTheRecordOnceSignedOverItsBodyAndNonce) {
  LogIn();
  Settle();
  auto ticket = proof->TakeTicket();
  ASSERT_TRUE(ticket);
  // The player signs in during the run: the record still goes up as the
  // player the ticket was issued to.
  FacebookManager::Instance->myUserId = "social-42";
  const std::string record = RecordBytes(9000);
  // Only the nonce and the bytes are passed in. The client itself remembers which user the nonce
  // was issued to, which is why userId below is still the guest's.
  proof->UploadRun(ticket->nonce, record);
  ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("queued it"); }));
  auto seen = online.server.seen("uploadRun");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].contentType, "application/octet-stream");
  // Compared as a bool, so a failure prints the short message and not 9000 raw bytes.
  EXPECT_TRUE(seen[0].body == record) << "the record changed on the way";
  EXPECT_EQ(seen[0].param("userId"), me);
  EXPECT_EQ(seen[0].param("nonce"), ticket->nonce);
  // The signature covers the body through its SHA-256 digest, so a changed byte in the record
  // would no longer match it.
  EXPECT_EQ(seen[0].param("apiKey"),
            UploadRunSignature(OnlineWorld::kKey, me, ticket->nonce, Sha256Hex(record)));
  EXPECT_TRUE(online.world.log.Contains(
      "<Server> Run record uploaded; the server queued it for verification as run 17"));
  EXPECT_TRUE(online.world.log.Contains("<Server> Uploading the run record (9000 bytes) ....."));
  EXPECT_TRUE(online.server.seen("updateScore").empty()) << "the score upload is not this one";
}

TEST_F(RunProofClientTest, AFailedUploadIsLoggedAndNeverSentAgain) {
  online.server.Answer("uploadRun", 409, R"({"error":"ticket already used"})");
  LogIn();
  Settle();
  auto ticket = proof->TakeTicket();
  ASSERT_TRUE(ticket);
  proof->UploadRun(ticket->nonce, RecordBytes(100));
  ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("upload failed"); }));
  EXPECT_TRUE(online.world.log.Contains(
      LogLevel::Warning,
      "<Server> The run record upload failed (HTTP 409: ticket already used); "
      "it is not sent again and stays in the data folder"));
  // Five seconds of frames, time enough for a retry to show up in the count.
  online.Frames(300);
  EXPECT_EQ(Uploads(), 1u);

  // The same record again, one with a nonce this game never handed out, an
  // offline run's and one too large: none of them is sent.
  proof->UploadRun(ticket->nonce, RecordBytes(100));
  // Well formed but unknown to the client, so the format alone does not get a record sent.
  proof->UploadRun(Nonce('e'), RecordBytes(100));
  proof->UploadRun("", RecordBytes(100));
  Settle();
  // A fresh ticket, so that its nonce is accepted and the size is the one reason left to refuse
  // the record.
  auto big = proof->TakeTicket();
  ASSERT_TRUE(big);
  proof->UploadRun(big->nonce, RecordBytes(kMaxRunBodyBytes + 1));
  online.Frames(60);
  EXPECT_EQ(Uploads(), 1u);
  // Three calls were refused above, yet two of them write this line.
  EXPECT_EQ(online.world.log.Count("did not hand out"), 2);
  EXPECT_TRUE(online.world.log.Contains(LogLevel::Error, "more than the server takes"));
}

TEST_F(RunProofClientTest, AServerThatIsGoneFailsTheUploadOnce) {
  LogIn();
  Settle();
  auto ticket = proof->TakeTicket();
  ASSERT_TRUE(ticket);
  // Lets the next ticket arrive first. With that one held, the dead address below is met by the
  // upload and not by a ticket ask as well.
  Settle();
  ServerManager::Instance->serverUrl = "http://127.0.0.1:1";
  proof->UploadRun(ticket->nonce, RecordBytes(100));
  ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("upload failed"); }));
  online.Frames(120);
  EXPECT_EQ(online.world.log.Count("upload failed"), 1);
}

TEST_F(RunProofClientTest, QuittingDuringAnUploadSaysSoAndTheWebClientFinishesIt) {
  LogIn();
  Settle();
  auto ticket = proof->TakeTicket();
  ASSERT_TRUE(ticket);
  Settle();
  proof->UploadRun(ticket->nonce, RecordBytes(500));
  // Counted as soon as UploadRun returns, before a frame has passed.
  EXPECT_EQ(proof->uploadsInFlight(), 1);
  online.scene->Quit();  // the quit comes before any answer
  EXPECT_TRUE(online.world.log.Contains(
      "<Server> Quitting with 1 run record upload(s) on the way; they get a moment to finish"));
  // No frame runs after the quit, so the web client has to bring the transfer to its end without
  // the scene.
  online.web.Drain(5.0);
  EXPECT_EQ(Uploads(), 1u) << "the transfer outlives the scene";
}

TEST_F(RunProofClientTest, TicketRequestsKeepTheirSpacing) {
  // Set before the login. The first ask has none before it and is not held back.
  proof->minSecondsBetweenRequests = 5;
  LogIn();
  Settle();
  ASSERT_TRUE(proof->TakeTicket());
  // The take left an ask waiting; one second of the five has passed.
  online.Frames(60);
  EXPECT_EQ(Requests(), 1u) << "one second after the last";
  EXPECT_FALSE(proof->heldTicket());
  online.Frames(250);  // past five seconds: the waiting ask goes out
  Settle();
  EXPECT_EQ(Requests(), 2u);
  EXPECT_TRUE(proof->heldTicket());
  // Ten seconds, twice the spacing, so it is the held ticket and not the spacing that keeps the
  // client quiet.
  online.Frames(600);
  EXPECT_EQ(Requests(), 2u) << "a held ticket is not asked for again";
}

}  // namespace
}  // namespace eggfall
