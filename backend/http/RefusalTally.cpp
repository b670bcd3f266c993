/*
 * Adds up refusals per client over an interval, so that many of them become one summary line each.
 * Count files a refusal under its client's key, or under a shared tally once the table is full.
 * Due tells when a non-empty tally is old enough, and Take turns it into JSON lines and starts
 * afresh.
 */
#include "RefusalTally.h"

#include "ClientAddress.h"

namespace eggfall::backend {

RefusalTally::RefusalTally(std::chrono::milliseconds interval, std::size_t maxClients)
    : interval_(interval), maxClients_(maxClients), started_(Clock::now()) {}

bool RefusalTally::Count(const std::string& client, int status, const std::string& error,
                         Clock::time_point now) {
  // The interval runs from the first refusal after an empty spell, so quiet time before it is not
  // counted.
  if (clients_.empty() && others_.count == 0) {
    started_ = now;
  }
  std::string key = RateKeyOf(client);
  auto found = clients_.find(key);
  Client* tally = nullptr;
  if (found != clients_.end()) {
    tally = &found->second;
  } else if (clients_.size() < maxClients_) {
    tally = &clients_[key];
  } else {
    // Clients already in the table keep their own tally; only new keys are lumped together here.
    tally = &others_;
  }
  ++tally->count;
  ++tally->statuses[status];
  tally->error = error.substr(0, 128);
  // True for the first refusal of a tally since the last Take; overflow clients share one such
  // first.
  return tally->count == 1;
}

bool RefusalTally::Due(Clock::time_point now) const {
  return (!clients_.empty() || others_.count > 0) && now - started_ >= interval_;
}

std::vector<nlohmann::json> RefusalTally::Take(Clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - started_).count();
  auto line = [&](const std::string& remote, const Client& tally) {
    nlohmann::json statuses = nlohmann::json::object();
    for (const auto& [status, count] : tally.statuses) {
      statuses[std::to_string(status)] = count;
    }
    return nlohmann::json{{"level", "warning"},
                          {"event", "refused"},
                          {"remote", remote},
                          {"count", tally.count},
                          {"statuses", statuses},
                          {"error", tally.error},
                          {"seconds", static_cast<long>(seconds + 0.5)}};
  };
  std::vector<nlohmann::json> lines;
  lines.reserve(clients_.size() + 1);
  for (const auto& [remote, tally] : clients_) {
    lines.push_back(line(remote, tally));
  }
  if (others_.count > 0) {
    lines.push_back(line("others", others_));
  }
  clients_.clear();
  others_ = Client{};
  started_ = now;
  return lines;
}

}  // namespace eggfall::backend
