#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace eggfall::backend {

// Refused requests counted per client over an interval instead of logged one
// by one: a client flooding the server with requests it refuses (past its
// rate, badly signed, too large) costs the log one line per interval, not
// one per request. Clients are counted by the part of their address they
// control (an IPv6 address by its /64). Bounded: past `maxClients` in one
// interval the rest are counted together as "others". Not thread-safe (the
// access log holds its lock).
class RefusalTally {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RefusalTally(std::chrono::milliseconds interval = std::chrono::seconds(10),
                        std::size_t maxClients = 10'000);

  // Counts a refusal; true when it is the client's first of the interval
  // (worth a line of its own, as an example of what it sends).
  bool Count(const std::string& client, int status, const std::string& error,
             Clock::time_point now);
  // Whether the interval is over and Take() has lines to give.
  bool Due(Clock::time_point now) const;
  // The summary lines of the interval so far (one per client: "event":
  // "refused", "remote", "count", "statuses" {status: count}, "error" the
  // last refusal's reason, "seconds"), and a fresh interval.
  std::vector<nlohmann::json> Take(Clock::time_point now);

 private:
  struct Client {
    std::size_t count = 0;
    std::map<int, std::size_t> statuses;
    std::string error;
  };

  const std::chrono::milliseconds interval_;
  const std::size_t maxClients_;
  Clock::time_point started_;
  std::unordered_map<std::string, Client> clients_;
  Client others_;
};

}  // namespace eggfall::backend
