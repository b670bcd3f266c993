#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "backend/storage/Storage.h"

namespace eggfall::backend {

// The leaderboard order kept in memory, so that a rank costs O(log n) instead
// of counting rows in the database. It is an order-statistics treap over
// (score down, reachedSeq up) stored in flat arrays with 32-bit links, plus a
// pid-to-node table: about 36 bytes per player.
//
// Players only ever move up (a best score never falls), which makes Apply
// idempotent and order-free: applying the same change twice, or an older
// change after a newer one, leaves the index as it was. That is what lets
// several server processes feed each other's changes in without ordering.
//
// Not thread-safe; the owner guards it.
class RankIndex {
 public:
  RankIndex();

  // Replaces the contents with `players` (any order; one entry per pid).
  void Rebuild(std::vector<PlayerKey> players);

  // Enters a new player, or moves a known one to `key` when `key.score` is
  // higher than the indexed score. Returns whether anything changed.
  bool Apply(const PlayerKey& key);

  std::optional<PlayerKey> Find(std::uint32_t pid) const;

  // How many players have a score strictly above `score`; the competition
  // rank of a player with `score` is this plus one (1, 2, 2, 4).
  std::int64_t CountAbove(std::int32_t score) const;

  // The player's position in leaderboard order (0 is the top), in O(log n):
  // the nodes before it, counted on the way down. nullopt for an unknown pid.
  std::optional<std::size_t> PositionOf(std::uint32_t pid) const;

  // The entries at positions [start, start + limit) in leaderboard order.
  std::vector<PlayerKey> Page(std::size_t start, std::size_t limit) const;

  // Nodes are never freed (a moved player keeps its node), so one per player.
  std::size_t size() const { return nodes_.size(); }

  // Heap memory held by the index, in bytes.
  std::size_t MemoryBytes() const;

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;

  struct Node {
    std::int64_t reachedSeq;
    std::int32_t score;
    std::uint32_t pid;
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t size;
    std::uint32_t priority;
  };

  std::uint32_t SizeOf(std::uint32_t node) const { return node == kNone ? 0 : nodes_[node].size; }
  void Update(std::uint32_t node);
  // Splits `tree` into the nodes ordered before `pivot` and the rest.
  void Split(std::uint32_t tree, const Node& pivot, std::uint32_t& before, std::uint32_t& rest);
  std::uint32_t Merge(std::uint32_t left, std::uint32_t right);
  // Removes the first node of `tree`; returns the new subtree.
  std::uint32_t RemoveFirst(std::uint32_t tree);
  void Insert(std::uint32_t node);
  void Erase(std::uint32_t node);
  void Collect(std::uint32_t tree, std::size_t skip, std::size_t limit,
               std::vector<PlayerKey>& out) const;

  std::vector<Node> nodes_;
  std::vector<std::uint32_t> nodeOfPid_;
  std::uint32_t root_ = kNone;
  std::minstd_rand random_;
};

}  // namespace eggfall::backend
