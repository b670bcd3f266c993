// A social sign-in on a device whose guest already registered its key, end
// to end: the whole game scene against the real eggfall-server binary with
// proof required. The sign-in takes the key to the social id, so the id is
// the player's from its first request; a social id another device holds
// stays that device's.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

#include "backend/ServerProcess.h"
#include "platform/core/Log.h"
#include "platform/identity/FilePlayerKey.h"
#include "server/RecordedOnlineSession.h"
#include "server/RunProofClient.h"
#include "server/ServerManager.h"
#include "server/protocol/PlayerSignature.h"
#include "server/protocol/RunRequests.h"
#include "services/FacebookManager.h"

namespace eggfall {
namespace {

using backend::testing::ServerProcess;
using test::RecordedOnlineSession;

constexpr const char* kKey = "key-move-end-to-end-key";

int Status(int port, const std::string& pathAndQuery) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(15));
  auto answer = client.Get(pathAndQuery);
  return answer ? answer->status : 0;
}

std::string TicketBy(const PlayerKey& key, const std::string& user) {
  return WithPlayerSignature(RunTicketRequest(kKey, user),
                             key.SignHex(PlayerTicketText(user, key.publicKeyHex())),
                             key.publicKeyHex());
}

struct Case {
  const char* what;
  bool socialHeldElsewhere;  // another device registered its key for the social id
  const char* logged;
  bool phoneHoldsSocialId;
};

TEST(KeyMoveEndToEndTest, ASocialSignInTakesTheGuestsKeyToTheSocialId) {
  const Case cases[] = {
      {"a social id no key holds", false,
       "<Server> The player's key moved from the guest id to the social id", true},
      {"a social id another device holds", true,
       "the key registered for the social id did not sign the move", false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    ServerProcess server(
        {"serve", "--listen", "127.0.0.1:0", "--database", "sqlite:" + dir.str() + "/server.sqlite",
         "--access-log", "off", "--require-proof"},
        kKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    const int port = server.port();
    const std::string social = "fb-2024";
    Log otherLog;
    otherLog.SetEcho(false);
    std::unique_ptr<FilePlayerKey> tablet =
        FilePlayerKey::Open(dir.str() + "/tablet.key", otherLog);
    ASSERT_TRUE(tablet);
    if (c.socialHeldElsewhere) {
      ASSERT_EQ(Status(port, TicketBy(*tablet, social)), 200);
    }

    RecordedOnlineSession game(kKey, "http://127.0.0.1:" + std::to_string(port));
    game.Frame();
    ASSERT_NE(FacebookManager::Instance, nullptr);
    const std::string guest = FacebookManager::Instance->myUserId;
    // The guest plays online first: its first ticket registers the key.
    FacebookManager::Instance->StartRoutine(ServerManager::Instance->LogIn(guest, "Guest", "", ""));
    ASSERT_TRUE(game.WaitFor([] {
      return RunProofClient::Instance && RunProofClient::Instance->heldTicket().has_value();
    })) << c.what;
    ASSERT_EQ(Status(port, TicketBy(*tablet, guest)), 403) << "the guest id is the phone's";

    game.social.grantedToken = {social, {"public_profile", "email", "user_friends"}};
    game.social.completions().Release();
    ASSERT_TRUE(game.WaitFor([] { return FacebookManager::Instance->IsSDKReady; }));
    FacebookManager::Instance->LogIn(true);
    const bool logged = game.WaitFor([&] { return game.world.log.Contains(c.logged); });
    if (!logged) {
      for (const LogEntry& entry : game.world.log.entries())
        ADD_FAILURE() << entry.text;
    }
    ASSERT_TRUE(logged) << c.what << "\n" << server.Output();
    EXPECT_EQ(FacebookManager::Instance->myUserId, social);

    // Whose the social id is now: the phone's after a move, else the tablet's.
    EXPECT_EQ(Status(port, TicketBy(*game.playerKey, social)) == 200, c.phoneHoldsSocialId)
        << c.what;
    EXPECT_EQ(Status(port, TicketBy(*tablet, social)) == 200, !c.phoneHoldsSocialId) << c.what;
    // A move leaves the guest id without a key; a refused one changes nothing.
    EXPECT_EQ(Status(port, TicketBy(*tablet, guest)) == 200, c.phoneHoldsSocialId) << c.what;
  }
}

}  // namespace
}  // namespace eggfall
