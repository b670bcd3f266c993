/*
 * Reads players for the leaderboard, by id, by key or all at once. Lookups by id or key go to a
 * replica when there is one, and what it lacks is asked of the primary. The full scan reads the
 * primary alone.
 */
#include "PostgresStorage.h"

#include <pqxx/pqxx>

#include <algorithm>

#include "PostgresPool.h"
#include "PostgresValues.h"

namespace eggfall::backend {

std::optional<Player> PostgresStorage::FindPlayer(std::string_view id) {
  auto find = [&](pqxx::connection& connection) -> std::optional<Player> {
    pqxx::nontransaction tx(connection);
    pqxx::result found = tx.exec_prepared("find", std::string(id));
    if (found.empty()) {
      return std::nullopt;
    }
    return PlayerOf(found[0]);
  };
  // Only an absent player leads to the second query. A row the replica does have is returned as it
  // stands, even if the primary's is newer.
  std::optional<Player> player = WithReadConnection(find);
  // A player created moments ago may not have reached the replica yet.
  if (!player && !replicas_.empty()) {
    player = WithConnection(find);
  }
  return player;
}

std::vector<Player> PostgresStorage::PlayersByPid(std::span<const std::uint32_t> pids) {
  if (pids.empty()) {
    return {};
  }
  auto fetch = [](std::span<const std::uint32_t> wanted) {
    // The returned lambda owns its array, since WithReadConnection may run it twice: on a replica
    // and, if that fails, on the primary.
    return [array = IntegerArray(std::vector<std::uint32_t>(wanted.begin(), wanted.end()))](
               pqxx::connection& connection) {
      pqxx::nontransaction tx(connection);
      std::vector<Player> players;
      for (const pqxx::row& row : tx.exec_prepared("by_pids", array)) {
        players.push_back(PlayerOf(row));
      }
      return players;
    };
  };
  std::vector<Player> players = WithReadConnection(fetch(pids));
  if (players.size() < pids.size() && !replicas_.empty()) {
    // Rows the replica does not have yet (players created moments ago) come
    // from the primary.
    std::vector<std::uint32_t> missing(pids.begin(), pids.end());
    // For pids 4, 7, 9 with 4 and 9 found, 2 < 3 leads here and only 7 is asked of the primary. It
    // is appended last, so the result does not follow the order of `pids`.
    std::erase_if(missing, [&](std::uint32_t pid) {
      return std::any_of(players.begin(), players.end(),
                         [pid](const Player& player) { return player.key.pid == pid; });
    });
    for (Player& player : WithConnection(fetch(missing))) {
      players.push_back(std::move(player));
    }
  }
  return players;
}

void PostgresStorage::ForEachRanked(const std::function<void(const PlayerKey&)>& visit) {
  WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    // The whole result is fetched before the first visit, and the connection stays taken until the
    // last. An exception from `visit` leaves as a StorageError.
    for (const pqxx::row& row : tx.exec_prepared("ranked")) {
      visit(KeyOf(row));
    }
    return 0;
  });
}

}  // namespace eggfall::backend
