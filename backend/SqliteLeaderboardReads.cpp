#include "backend/SqliteStorage.h"

#include <string>

#include "backend/SqliteConnection.h"
#include "backend/SqlitePlayers.h"

namespace eggfall::backend {
namespace {

// The whole page's names in one statement, so one read transaction (one
// round of WAL and file locks shared by every connection of the process)
// instead of one per row. ?1 is a JSON array of pids.
constexpr const char* kPlayersByPids =
    "SELECT pid, score, reached_seq, id, first_name, last_name FROM players "
    "WHERE pid IN (SELECT value FROM json_each(?1))";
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
  std::string array = "[";
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (i > 0) {
      array += ',';
    }
    array += std::to_string(pids[i]);
  }
  array += ']';
  return Read([&](Connection& connection) {
    std::vector<Player> players;
    players.reserve(pids.size());
    auto find = connection.Prepare(kPlayersByPids);
    find.Bind(1, array);
    while (auto player = ReadPlayer(find)) {
      players.push_back(std::move(*player));
    }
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
