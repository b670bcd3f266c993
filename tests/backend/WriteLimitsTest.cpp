/*
 * Checks how write limits are charged, from small functions up to a running server. The address
 * tests cover the two steps that decide whom a request counts against: ClientOf picks the client's
 * address from the peer and headers, and RateKeyOf turns an address into a budget key. The limiter
 * is then tested by itself with a fixed clock, and last the server is sent real requests under a
 * per-player and a per-address budget. Those server tests depend on exact request counts, so an
 * added request shifts the later expectations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <httplib.h>

#include "TestServer.h"
#include "backend/http/ClientAddress.h"
#include "backend/http/RateLimiter.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

struct KeyCase {
  // Becomes part of the test's name, where GoogleTest allows no spaces or punctuation such as
  // dashes.
  const char* name;
  const char* address;
  const char* key;
};

class RateKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RateKeys, OneClientIsCountedUnderOneKey) {
  EXPECT_EQ(RateKeyOf(GetParam().address), GetParam().key);
}

// An IPv6 address is cut to its first four groups, so all addresses in one /64 share a key. An
// IPv4 address written as IPv6 gets the key of its plain form, so one client does not have two
// budgets. Text that is no address is still given a key.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RateKeys,
    ::testing::Values(KeyCase{"Ipv4Whole", "192.0.2.7", "192.0.2.7"},
                      KeyCase{"Ipv6ByItsSlash64", "2001:db8:1:2:aaaa:bbbb:cccc:dddd",
                              "2001:db8:1:2::/64"},
                      KeyCase{"AnotherAddressOfTheSame64", "2001:db8:1:2::1", "2001:db8:1:2::/64"},
                      KeyCase{"TheNext64IsAnother", "2001:db8:1:3::1", "2001:db8:1:3::/64"},
                      KeyCase{"Ipv4WrittenAsIpv6", "::ffff:192.0.2.7", "192.0.2.7"},
                      KeyCase{"Loopback6", "::1", "::/64"},
                      KeyCase{"NotAnAddressCut", "not-an-address", "not-an-address"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClientCase {
  const char* name;
  const char* peer;
  std::vector<std::pair<std::string, std::string>> headers;
  // The address expected from ClientOf, after the headers have been believed or ignored.
  const char* client;
};

class Clients : public ::testing::TestWithParam<ClientCase> {};

TEST_P(Clients, OnlyTheTrustedFrontNamesTheClient) {
  HttpRequest request;
  request.remote = GetParam().peer;
  request.headers = GetParam().headers;
  // The second argument lists the peers whose headers count; any other peer is taken at its own
  // address.
  EXPECT_EQ(ClientOf(request, {"127.0.0.1"}), GetParam().client);
}

// From x-forwarded-for the last entry is used: a proxy appends the address it saw, while earlier
// entries may come from the client itself. When neither header from the front holds a valid
// address, the result falls back to the peer.
INSTANTIATE_TEST_SUITE_P(
    Fronts, Clients,
    ::testing::Values(
        ClientCase{"PeerWithoutHeaders", "192.0.2.1", {}, "192.0.2.1"},
        ClientCase{"UntrustedPeerCannotPickItsAddress",
                   "192.0.2.1",
                   {{"x-real-ip", "198.51.100.9"}, {"x-forwarded-for", "198.51.100.9"}},
                   "192.0.2.1"},
        ClientCase{"FrontsRealIp", "127.0.0.1", {{"x-real-ip", "198.51.100.9"}}, "198.51.100.9"},
        ClientCase{"FrontsLastForwardedAddress",
                   "127.0.0.1",
                   {{"x-forwarded-for", "203.0.113.5, 198.51.100.9"}},
                   "198.51.100.9"},
        ClientCase{"RealIpWinsOverForwarded",
                   "127.0.0.1",
                   {{"x-real-ip", "2001:db8::5"}, {"x-forwarded-for", "198.51.100.9"}},
                   "2001:db8::5"},
        ClientCase{"JunkFromTheFrontIsIgnored",
                   "127.0.0.1",
                   {{"x-real-ip", "evil\", \"admin"}, {"x-forwarded-for", "also junk"}},
                   "127.0.0.1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RateLimiterTable, AFloodOfNewKeysDoesNotForgetTheBusiestClient) {
  // One token a second, a burst of 5 and at most 100 keys in the table.
  RateLimiter limiter(1, 5, 100);
  // Every call gets this same instant, so no token is refilled and the outcome does not depend on
  // how fast the test runs.
  auto now = RateLimiter::Clock::now();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(limiter.Allow("busy", now));
  }
  ASSERT_FALSE(limiter.Allow("busy", now));
  // A thousand keys do not fit in a table of 100, so entries must be dropped along the way. The
  // drained "busy" entry has to survive.
  for (int i = 0; i < 1000; ++i) {
    limiter.Allow("made-up-" + std::to_string(i), now);
    EXPECT_LE(limiter.size(), 100u);
  }
  double wait = 0;
  // Had "busy" been dropped, it would come back with a fresh burst and be allowed. Its empty
  // bucket lacks one token, which at one a second means a wait of 1.0.
  EXPECT_FALSE(limiter.Allow("busy", now, &wait));
  EXPECT_DOUBLE_EQ(wait, 1.0);
}

class PlayersBehindOneAddress : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    auto storage = SqliteEngine().open(&skip);
    ASSERT_TRUE(storage) << skip;
    ServerOptions options;
    // Refilled so slowly that no token comes back during a test.
    options.writeRate = 0.001;
    // Two budgets apply to a write: 10 for one player and 40 for one address. At 0.001 a second a
    // single token would take 1000 seconds.
    options.writeBurst = 10;
    options.addressWriteRate = 0.001;
    options.addressWriteBurst = 40;
    // The test's own client connects from this address, so its X-Real-IP header is accepted as the
    // client.
    options.trustedProxies = {"127.0.0.1"};
    server_ = std::make_unique<TestServer>(std::move(storage), options);
  }

  // The status of a write from `address` (named by the front).
  int Send(const std::string& request, const std::string& address) {
    httplib::Client client("127.0.0.1", server_->port());
    auto result = client.Get(request.c_str(), {{"X-Real-IP", address}});
    if (!result) {
      return -1;
    }
    if (result->status == 429) {
      EXPECT_FALSE(result->get_header_value("Retry-After").empty());
    }
    return result->status;
  }

  std::unique_ptr<TestServer> server_;
};

TEST_F(PlayersBehindOneAddress, EachGetsAWholeStartAndOneFloodingPlayerIsHeldBack) {
  // Four players of one household start at once: a login, uploads and
  // reports each, all taken.
  for (int player = 0; player < 4; ++player) {
    std::string id = "home-" + std::to_string(player);
    EXPECT_EQ(Send(LoginRequest(kTestKey, id, "Player", ""), "198.51.100.9"), 200);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Send(UpdateScoreRequest(kTestKey, id, 10 + i), "198.51.100.9"), 200) << id;
    }
    EXPECT_EQ(Send(NotificationSentRequest(kTestKey, id, 1, "12:00"), "198.51.100.9"), 200);
    EXPECT_EQ(Send(NotificationClickedRequest(kTestKey, id, 1, "12:00"), "198.51.100.9"), 200);
  }
  // One player past their own burst (7 of 10 taken so far) is held back;
  // the others are not.
  int refused = 0;
  for (int i = 0; i < 6; ++i) {
    // The comparison adds 1 for each refusal. Three of the six use up the player's remaining
    // tokens and three are refused. Even counting all six and the write after them, the address
    // stays at 35 at most, below its 40.
    refused += Send(UpdateScoreRequest(kTestKey, "home-0", 100 + i), "198.51.100.9") == 429;
  }
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(Send(UpdateScoreRequest(kTestKey, "home-1", 500), "198.51.100.9"), 200);
  // The access log names the household, not the front.
  std::string log = server_->LogText();
  EXPECT_NE(log.find(R"("remote":"198.51.100.9")"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("via":"127.0.0.1")"), std::string::npos);
}

TEST_F(PlayersBehindOneAddress, MadeUpPlayersFromOneSlash64AreHeldBackTogether) {
  int taken = 0;
  for (int i = 0; i < 60; ++i) {
    // Every request from another address of the same /64, for another player.
    std::string address = "2001:db8:7:7::" + std::to_string(i + 1);
    // Each player id is new and spends one of its own 10, so only the shared address budget can
    // refuse: 40 of 60 pass.
    taken += Send(UpdateScoreRequest(kTestKey, "made-up-" + std::to_string(i), 5), address) == 200;
  }
  EXPECT_EQ(taken, 40);
  // Another /64 has its own budget.
  EXPECT_EQ(Send(UpdateScoreRequest(kTestKey, "neighbour", 5), "2001:db8:7:8::1"), 200);
}

}  // namespace
}  // namespace eggfall::backend::testing
