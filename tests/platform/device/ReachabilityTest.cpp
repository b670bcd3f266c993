// The desktop's reachability: a local game server counts as connected; a
// test can fix the value.
#include "platform/device/Reachability.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/device/SystemDevice.h"

namespace eggfall {
namespace {

// The table goes from a full address down to none: user info, port, path and query are cut off, an
// IPv6 host loses its brackets, a bare name is its own host, and an empty address gives an empty
// host.
TEST(Reachability, TheHostOfAnAddress) {
  struct Case {
    const char* url;
    const char* host;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8765", "127.0.0.1"},
      {"https://games.example.org/tavolin", "games.example.org"},
      {"http://user:pw@localhost:80/x?y", "localhost"},
      {"http://[::1]:8765/", "::1"},
      {"games.example.org", "games.example.org"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostOfUrl(c.url), c.host) << c.url;
}

TEST(Reachability, LoopbackHostsAreThisMachine) {
  for (const char* host : {"localhost", "LOCALHOST", "game.localhost", "127.0.0.1", "127.8.9.10",
                           "::1", "::ffff:127.0.0.1", "localhost."})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"", "10.0.0.1", "192.168.1.2", "example.org", "localhost.example.org",
                           "::2", "128.0.0.1", "1270.0.0.1"})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

TEST(Reachability, ALocalServerIsAlwaysReachableAndTestsCanFixTheValue) {
  Log log;
  log.SetEcho(false);
  SystemDevice device(log);
  EXPECT_EQ(device.internetReachability(), NetworkReachability::ReachableViaLocalArea);
  device.UseSystemReachability("http://127.0.0.1:8765");
  EXPECT_NE(device.internetReachability(), NetworkReachability::NotReachable);
  device.SetInternetReachability(NetworkReachability::NotReachable);
  EXPECT_EQ(device.internetReachability(), NetworkReachability::NotReachable);
  // A remote server follows the machine's interfaces.
  device.UseSystemReachability("https://games.example.org");
  // Naming a server again must lift the fixed NotReachable. The expected side is asked of the
  // machine at run time, so the check holds with or without a network.
  EXPECT_EQ(device.internetReachability() != NetworkReachability::NotReachable,
            HasNetworkInterfaceUp());
}

}  // namespace
}  // namespace eggfall
