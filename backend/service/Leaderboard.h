#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "RankIndex.h"
#include "backend/storage/Storage.h"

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
//
// Pages lately read are kept with their names, so a page read again costs no
// storage call, where the storage sees every change (SQLite: one server per
// file). A kept page is dropped by any change that can move one of its rows
// or their ranks (see DropPagesTouching) before the write that made the
// change returns, so a change shows at once, and a page read while a change
// happened is not kept. Whatever changes what a row shows must go through
// this class so that kept pages are dropped.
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

  // UpdateScore without a waiting thread: once the upload is committed and
  // in the index, `done` gets the best score (or the failure, the best then
  // unset) on the storage's writer thread. False when the storage cannot
  // take uploads so (then `done` is never called).
  using BestDone = std::function<void(std::optional<std::int32_t>, std::exception_ptr)>;
  bool UpdateScoreLater(std::string_view id, std::int32_t score, BestDone done);

  // A player's verified best rose to `score` in the storage (already
  // committed): their row may now show as verified if its score is at or
  // below it.
  void VerifiedUpTo(std::int32_t score);

  // The rows at positions [start, start + limit) of the order score down,
  // first to reach it first.
  std::vector<RankedRow> Page(std::size_t start, std::size_t limit);

  // The player's own row, wherever it stands; nullopt for an unknown player.
  std::optional<RankedRow> OwnLine(std::string_view id);

  // The player's row with up to `range` rows above and below it, found from
  // the index (no scan); nullopt for an unknown player.
  std::optional<std::vector<RankedRow>> Around(std::string_view id, std::size_t range);

  // The player and those of `friendIds` who play, ranked among themselves
  // (ties share a rank), each row as the own line shows it; ids that name no
  // player are left out. nullopt for an unknown player.
  std::optional<std::vector<RankedRow>> Friends(std::string_view id,
                                                const std::vector<std::string>& friendIds);

  std::size_t PlayerCount() const;
  std::size_t IndexBytes() const;

 private:
  static constexpr std::size_t kPagesKept = 64;

  struct KeptPage {
    std::size_t start = 0;
    std::size_t limit = 0;
    std::vector<RankedRow> rows;
    std::uint64_t keptAs = 0;  // the oldest kept is replaced first
  };

  void Apply(const PlayerKey& key);
  void Reload();
  // Called with `mutex_` held exclusively. A player moving from score `from`
  // (none: a new player) up to `to` moves or re-ranks exactly the rows whose
  // score lies in [from, to] (new: every row at or below `to`, and a short
  // last page grows); a rename touches its own row, `from` = `to`.
  void DropPagesTouching(std::optional<std::int32_t> from, std::int32_t to);
  void Keep(std::size_t start, std::size_t limit, const std::vector<RankedRow>& rows);

  Storage& storage_;
  mutable std::shared_mutex mutex_;
  RankIndex index_;
  bool watching_ = false;
  const bool keepPages_;
  // Guarded by `mutex_`. `changes_` counts the changes, so a page read while
  // one happened is not kept.
  std::vector<KeptPage> pages_;
  std::uint64_t changes_ = 0;
  std::uint64_t keeps_ = 0;
};

}  // namespace eggfall::backend
