#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "backend/RankIndex.h"
#include "backend/Storage.h"

namespace eggfall::backend {

// One line of the leaderboard as the game shows it.
struct RankedRow {
  std::string id;
  std::string firstName;
  std::int32_t score = 0;
  std::int64_t rank = 0;  // competition rank: tied scores share it (1, 2, 2, 4)
  bool verified = false;  // the shown score was reached by a verified, non-bot run
};

// Players, scores and ranks: writes go to the storage first and then into the
// rank index, reads of ranks come from the index only, so the page and the
// own line always agree on a player's rank and score.
//
// Staleness: with one process the index is current when a write returns.
// With several processes on one PostgreSQL, a change made by another process
// shows here once its notification arrives (normally within milliseconds of
// its commit); if the notification link drops, the index is reloaded.
class Leaderboard {
 public:
  explicit Leaderboard(Storage& storage);

  // Fills the index from the storage; the first call also starts listening
  // for other writers. Calling it again rebuilds the index.
  void Load();

  // The player's stored best score (0 for a new player).
  std::int32_t Login(std::string_view id, std::string_view firstName, std::string_view lastName);

  // Keeps the better score; returns the player's best after the write.
  std::int32_t UpdateScore(std::string_view id, std::int32_t score);

  // The rows at positions [start, start + limit) of the order score down,
  // first to reach it first.
  std::vector<RankedRow> Page(std::size_t start, std::size_t limit);

  // The player's own row, wherever it stands; nullopt for an unknown player.
  std::optional<RankedRow> OwnLine(std::string_view id);

  std::size_t PlayerCount() const;
  std::size_t IndexBytes() const;

 private:
  void Apply(const PlayerKey& key);
  void Reload();

  Storage& storage_;
  mutable std::shared_mutex mutex_;
  RankIndex index_;
  bool watching_ = false;
};

}  // namespace eggfall::backend
