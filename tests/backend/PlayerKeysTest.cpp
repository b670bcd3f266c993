#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "PostgresCluster.h"
#include "ServerTestBase.h"
#include "backend/commands/CommandLine.h"
#include "backend/service/GameRunChecker.h"
#include "backend/storage/OpenStorage.h"
#include "game/record/RunRecord.h"
#include "platform/core/Log.h"
#include "platform/identity/FilePlayerKey.h"
#include "server/protocol/KeyMoveRequest.h"
#include "server/protocol/PlayerSignature.h"
#include "server/protocol/RequestBuilder.h"
#include "server/protocol/RunRequests.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

// A device: its own key, made as the game makes it.
struct Device {
  explicit Device(const std::string& folder, const std::string& name) {
    log.SetEcho(false);
    key = FilePlayerKey::Open(folder + "/" + name + ".key", log);
  }
  std::string TicketUrl(const std::string& user) const {
    return WithPlayerSignature(RunTicketRequest(kTestKey, user),
                               key->SignHex(PlayerTicketText(user, key->publicKeyHex())),
                               key->publicKeyHex());
  }
  std::string UploadSignature(const std::string& user, const std::string& nonce,
                              const std::string& body) const {
    return key->SignHex(PlayerUploadText(user, nonce, Sha256Hex(body)));
  }
  std::string LoginUrl(const std::string& user, const std::string& first) const {
    return WithPlayerSignature(LoginRequest(kTestKey, user, first, ""),
                               key->SignHex(PlayerLoginText(user, first, "")));
  }
  Log log;
  std::unique_ptr<FilePlayerKey> key;
};

// A record as the game writes one (never replayed here).
std::string GameLike(std::uint32_t seed, const std::string& nonce) {
  RunRecord record;
  record.seed = seed;
  record.nonce = nonce;
  record.claimedScore = 12;
  record.start.screenWidth = 720;
  record.start.screenHeight = 1280;
  record.start.maxHealth = 3;
  record.start.continueTickets = 3;
  record.frames.assign(600, RunFrame{4, true, 2880, 800});
  record.events.push_back({0, RunEventKind::Start, RunEventPhase::BeforeFrame});
  return EncodeRunRecord(record);
}

// Every attack of someone who holds the game's shared key (every copy has
// it) on a player whose game registered its own key, against a server that
// requires proofs: each is refused, and the player's own requests still go
// through. A game that speaks only the protocol keeps working for an id no
// key was registered for, and the operator can let a new device take an id.
TEST(PlayerKeys, AnIdIsItsPlayersOnceTheirKeyIsRegistered) {
  TempFolder folder;
  std::vector<std::string> locations = {"sqlite:" + folder.path() + "/keys.sqlite"};
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  ASSERT_TRUE(cluster) << skip;
  locations.push_back(cluster->NewDatabase());
  Device ann(folder.path(), "ann"), mallory(folder.path(), "mallory");
  ASSERT_TRUE(ann.key && mallory.key);
  for (const std::string& location : locations) {
    ServerOptions options;
    options.runChecker = MakeGameRunChecker();
    options.proof.requireProof = true;
    options.proof.startWorkers = false;
    TestServer server(OpenStorage(location, {}), options);
    httplib::Client client("127.0.0.1", server.port());
    auto get = [&](const std::string& target) {
      auto result = client.Get(target.c_str());
      return std::pair<int, Json>(result ? result->status : 0,
                                  result ? Json::parse(result->body, nullptr, false) : Json());
    };
    auto ticket = [&](const std::string& target) {
      auto [status, body] = get(target);
      return status == 200 ? ReadRunTicketAnswer(body.dump()) : std::nullopt;
    };
    auto upload = [&](const std::string& user, const std::string& nonce, const std::string& body,
                      const std::string& signature) {
      auto result = client.Post(
          WithPlayerSignature(UploadRunRequest(kTestKey, user, nonce, body), signature).c_str(),
          body, "application/octet-stream");
      return result ? result->status : 0;
    };

    // Ann's game logs in and takes its first ticket: her key is registered.
    EXPECT_EQ(get(ann.LoginUrl("ann", "Ann")).first, 200);
    auto first = ticket(ann.TicketUrl("ann"));
    ASSERT_TRUE(first) << location;

    struct Attack {
      const char* what;
      std::string target;
      int status;
      std::string error;
    };
    const Attack tickets[] = {
        {"a ticket for her id, unsigned", RunTicketRequest(kTestKey, "ann"), 403,
         "this player's key must sign the request"},
        {"a ticket for her id under another key", mallory.TicketUrl("ann"), 403,
         "another key is registered for this player"},
        {"a ticket with her key and another's signature",
         WithPlayerSignature(RunTicketRequest(kTestKey, "ann"),
                             mallory.key->SignHex(PlayerTicketText("ann", ann.key->publicKeyHex())),
                             ann.key->publicKeyHex()),
         403, "the player's signature does not match"},
        {"her own signature of another id's ticket",
         WithPlayerSignature(RunTicketRequest(kTestKey, "ann"),
                             ann.key->SignHex(PlayerTicketText("bob", ann.key->publicKeyHex())),
                             ann.key->publicKeyHex()),
         403, "the player's signature does not match"},
    };
    for (const Attack& attack : tickets) {
      auto [status, body] = get(attack.target);
      EXPECT_EQ(status, attack.status) << attack.what << " " << location;
      EXPECT_EQ(body.value("error", ""), attack.error) << attack.what;
    }

    // Her run goes up only under her signature of that very record.
    const std::string run = GameLike(first->seed, first->nonce);
    const std::string other = GameLike(first->seed + 1, first->nonce);
    EXPECT_EQ(upload("ann", first->nonce, run, ""), 403) << "unsigned";
    EXPECT_EQ(upload("ann", first->nonce, run, mallory.UploadSignature("ann", first->nonce, run)),
              403)
        << "another key";
    EXPECT_EQ(upload("ann", first->nonce, run, ann.UploadSignature("ann", first->nonce, other)),
              403)
        << "her signature of another record";
    EXPECT_EQ(upload("ann", first->nonce, run, ann.UploadSignature("ann", first->nonce, run)), 202)
        << location;

    // Anybody's login keeps her name; her own renames her.
    EXPECT_EQ(get(LoginRequest(kTestKey, "ann", "Mallory", "")).first, 200);
    EXPECT_EQ(get(mallory.LoginUrl("ann", "Mallory")).first, 200);
    EXPECT_EQ(get(GetPersonalScoreRequest(kTestKey, "ann")).second["result"]["first_name"], "Ann");
    EXPECT_NE(server.LogText().find("\"login_name_kept\""), std::string::npos);
    EXPECT_EQ(get(ann.LoginUrl("ann", "Annie")).first, 200);
    EXPECT_EQ(get(GetPersonalScoreRequest(kTestKey, "ann")).second["result"]["first_name"],
              "Annie");

    // A game that speaks only the protocol, on an id no key was registered for.
    EXPECT_EQ(get(LoginRequest(kTestKey, "old", "Old", "")).first, 200);
    EXPECT_TRUE(ticket(RunTicketRequest(kTestKey, "old"))) << location;
    EXPECT_EQ(get(LoginRequest(kTestKey, "old", "Older", "")).first, 200);
    EXPECT_EQ(get(GetPersonalScoreRequest(kTestKey, "old")).second["result"]["first_name"],
              "Older");

    // A lost device: the operator forgets her key, and her new one registers.
    std::ostringstream out, err;
    EXPECT_EQ(
        RunCommandLine({"players", "reset-key", "--database", location, "--id", "ann"}, out, err),
        0)
        << err.str();
    EXPECT_EQ(
        RunCommandLine({"players", "reset-key", "--database", location, "--id", "ann"}, out, err),
        2)
        << "nothing to forget twice";
    EXPECT_TRUE(ticket(mallory.TicketUrl("ann"))) << location;
    EXPECT_FALSE(ticket(ann.TicketUrl("ann"))) << "the old key is no longer hers";
  }
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A move of `key`'s registration from `guest` to `social`, the statement
// signed by `guestSigner` and (when given) `socialSigner`; `signedFor` names
// the social id the statement the guest signed names, to try one signature
// on another move.
std::string MoveUrl(const std::string& guest, const std::string& social, const Device& key,
                    const Device& guestSigner, const Device* socialSigner, std::int64_t signedAt,
                    const std::string& signedFor = {}) {
  const std::string& publicKey = key.key->publicKeyHex();
  const std::string statement = PlayerKeyMoveText(guest, social, publicKey, signedAt);
  const std::string guestStatement =
      signedFor.empty() ? statement : PlayerKeyMoveText(guest, signedFor, publicKey, signedAt);
  return KeyMoveRequest(kTestKey, social, guest, publicKey, signedAt,
                        guestSigner.key->SignHex(guestStatement),
                        socialSigner ? socialSigner->key->SignHex(statement) : std::string());
}

// A social sign-in moves the device's key from the guest id to the social
// id, with the signature of every key that held either, once; each refusal
// says why and changes nothing.
TEST(PlayerKeys, ASocialSignInMovesTheKeyWithBothSignatures) {
  TempFolder folder;
  std::vector<std::string> locations = {"sqlite:" + folder.path() + "/moves.sqlite"};
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  ASSERT_TRUE(cluster) << skip;
  locations.push_back(cluster->NewDatabase());
  Device phone(folder.path(), "phone"), tablet(folder.path(), "tablet"),
      mallory(folder.path(), "mallory");
  ASSERT_TRUE(phone.key && tablet.key && mallory.key);
  for (const std::string& location : locations) {
    ServerOptions options;
    options.runChecker = MakeGameRunChecker();
    options.proof.requireProof = true;
    options.proof.startWorkers = false;
    TestServer server(OpenStorage(location, {}), options);
    httplib::Client client("127.0.0.1", server.port());
    auto get = [&](const std::string& target) {
      auto result = client.Get(target.c_str());
      return std::pair<int, Json>(result ? result->status : 0,
                                  result ? Json::parse(result->body, nullptr, false) : Json());
    };
    auto takesTicket = [&](const Device& device, const std::string& user) {
      return get(device.TicketUrl(user)).first == 200;
    };
    // The phone played as two guests; the tablet signed in as Bob before.
    ASSERT_TRUE(takesTicket(phone, "guest-ann")) << location;
    ASSERT_TRUE(takesTicket(phone, "guest-two"));
    ASSERT_TRUE(takesTicket(tablet, "fb-bob"));
    const std::int64_t now = NowMs();

    struct Refused {
      const char* what;
      std::string target;
      int status;
      std::string error;
    };
    const Refused refusals[] = {
        {"a guest no key was registered for",
         MoveUrl("guest-none", "fb-ann", phone, phone, &phone, now), 404,
         "no key is registered for the guest id"},
        {"somebody else's key for the guest",
         MoveUrl("guest-ann", "fb-ann", mallory, mallory, nullptr, now), 403,
         "another key is registered for the guest id"},
        {"the guest's key signed by somebody else",
         MoveUrl("guest-ann", "fb-ann", phone, mallory, nullptr, now), 403,
         "the guest id's signature does not match"},
        {"the guest's signature of a move to another id",
         MoveUrl("guest-ann", "fb-mallory", phone, phone, nullptr, now, "fb-ann"), 403,
         "the guest id's signature does not match"},
        {"a social id another key holds, unsigned by it",
         MoveUrl("guest-two", "fb-bob", phone, phone, nullptr, now), 403,
         "the key registered for the social id did not sign the move"},
        {"a social id another key holds, signed by the guest's",
         MoveUrl("guest-two", "fb-bob", phone, phone, &phone, now), 403,
         "the key registered for the social id did not sign the move"},
        {"a statement signed more than a day ago",
         MoveUrl("guest-ann", "fb-ann", phone, phone, nullptr, now - kKeyMoveWindowMs - 60'000),
         403, "the move was signed too long ago or in the future"},
        {"the guest and the social id the same",
         MoveUrl("guest-ann", "guest-ann", phone, phone, &phone, now), 400,
         "'guestId' and 'userId' are the same id"},
    };
    for (const Refused& refused : refusals) {
      auto [status, body] = get(refused.target);
      EXPECT_EQ(status, refused.status) << refused.what << " " << location;
      EXPECT_EQ(body.value("error", ""), refused.error) << refused.what;
    }
    EXPECT_NE(server.LogText().find("\"player_key_move_refused\""), std::string::npos);
    // Nothing moved: each id is still its own key's.
    EXPECT_TRUE(takesTicket(phone, "guest-ann"));
    EXPECT_TRUE(takesTicket(tablet, "fb-bob"));
    EXPECT_FALSE(takesTicket(phone, "fb-bob"));

    // Ann signs in on the phone: her social id had no key, so it gets the
    // phone's, and the guest id holds none any more.
    const std::string annMove = MoveUrl("guest-ann", "fb-ann", phone, phone, &phone, now);
    EXPECT_EQ(get(annMove).first, 200) << location;
    EXPECT_NE(server.LogText().find("\"player_key_moved\""), std::string::npos);
    EXPECT_FALSE(takesTicket(mallory, "fb-ann"));
    EXPECT_TRUE(takesTicket(phone, "fb-ann"));
    auto replay = get(annMove);
    EXPECT_EQ(replay.first, 409) << "the same move twice";
    EXPECT_EQ(replay.second.value("error", ""), "this move was made already");
    EXPECT_EQ(get(MoveUrl("guest-ann", "fb-ann", phone, phone, &phone, now + 1)).first, 404)
        << "a fresh statement finds no key left on the guest id";

    // Bob signs in on the phone too: with the tablet's signature beside the
    // guest's, his id takes the phone's key and the tablet's no longer counts.
    EXPECT_EQ(get(MoveUrl("guest-two", "fb-bob", phone, phone, &tablet, now)).first, 200);
    EXPECT_TRUE(takesTicket(phone, "fb-bob"));
    EXPECT_FALSE(takesTicket(tablet, "fb-bob"));
  }
}

}  // namespace
}  // namespace eggfall::backend::testing
