#include "SqliteStorage.h"

#include <string>

#include "SqliteConnection.h"
#include "SqlitePlayers.h"

namespace eggfall::backend {
namespace {

// The whole page's names inside one read transaction (one round of WAL and
// file locks shared by every connection of the process) instead of one per
// row, each name by a primary-key lookup: cheaper than handing SQLite a list
// to parse and sort for every page.
constexpr const char* kBeginRead = "BEGIN";
constexpr const char* kEndRead = "COMMIT";
constexpr const char* kPlayerByPid =
    "SELECT pid, score, reached_seq, id, first_name, last_name, verified_score FROM players "
    "WHERE pid = ?1";
constexpr const char* kRanked = "SELECT pid, score, reached_seq FROM players";

}  // namespace

std::optional<Player> SqliteStorage::FindPlayer(std::string_view id) {
  return Read([&](Connection& connection) {
    auto find = connection.Prepare(kFindPlayer);
    find.Bind(1, id);
    return ReadPlayer(find);
  });
}

std::vector<Player> SqliteStorage::PlayersByPid(std::span<const std::uint32_t> pids) {
  if (pids.empty()) {
    return {};
  }
  return Read([&](Connection& connection) {
    // If a step throws, Read drops the connection and its open transaction.
    connection.Prepare(kBeginRead).Step();
    std::vector<Player> players;
    players.reserve(pids.size());
    for (std::uint32_t pid : pids) {
      auto find = connection.Prepare(kPlayerByPid);
      find.Bind(1, static_cast<std::int64_t>(pid));
      if (auto player = ReadPlayer(find)) {
        players.push_back(std::move(*player));
      }
    }
    connection.Prepare(kEndRead).Step();
    return players;
  });
}

void SqliteStorage::ForEachRanked(const std::function<void(const PlayerKey&)>& visit) {
  Read([&](Connection& connection) {
    auto ranked = connection.Prepare(kRanked);
    while (ranked.Step()) {
      visit({static_cast<std::uint32_t>(ranked.Integer(0)),
             static_cast<std::int32_t>(ranked.Integer(1)), ranked.Integer(2)});
    }
    return 0;
  });
}

}  // namespace eggfall::backend
