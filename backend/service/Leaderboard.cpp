#include "Leaderboard.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace eggfall::backend {

Leaderboard::Leaderboard(Storage& storage)
    : storage_(storage), keepPages_(storage.SeesEveryChange()) {}

void Leaderboard::Load() {
  // Listen before reading, so that no change committed during the read is
  // missed; a change seen twice is harmless (RankIndex::Apply).
  if (!watching_) {
    storage_.WatchOtherWriters([this](const PlayerKey& key) { Apply(key); }, [this] { Reload(); });
    watching_ = true;
  }
  Reload();
}

void Leaderboard::Reload() {
  std::vector<PlayerKey> keys;
  storage_.ForEachRanked([&keys](const PlayerKey& key) { keys.push_back(key); });
  std::unique_lock lock(mutex_);
  index_.Rebuild(std::move(keys));
  pages_.clear();
  ++changes_;
}

void Leaderboard::Apply(const PlayerKey& key) {
  std::unique_lock lock(mutex_);
  std::optional<PlayerKey> before = index_.Find(key.pid);
  if (index_.Apply(key)) {
    DropPagesTouching(before ? std::optional(before->score) : std::nullopt, key.score);
  }
}

std::int32_t Leaderboard::Login(std::string_view id, std::string_view firstName,
                                std::string_view lastName) {
  PlayerChange change = storage_.Login(id, firstName, lastName);
  if (change.changed) {
    Apply(change.key);
  } else if (keepPages_) {
    // The names may have changed; the row shows the index's score.
    std::unique_lock lock(mutex_);
    std::int32_t shown = index_.Find(change.key.pid).value_or(change.key).score;
    DropPagesTouching(shown, shown);
  }
  return change.key.score;
}

void Leaderboard::VerifiedUpTo(std::int32_t score) {
  if (keepPages_) {
    std::unique_lock lock(mutex_);
    DropPagesTouching(std::numeric_limits<std::int32_t>::min(), score);
  }
}

void Leaderboard::DropPagesTouching(std::optional<std::int32_t> from, std::int32_t to) {
  ++changes_;
  std::erase_if(pages_, [&](const KeptPage& page) {
    if (page.rows.size() < page.limit && !from) {
      return true;  // the end of the board: a new player may land here
    }
    if (page.rows.empty()) {
      return false;
    }
    std::int32_t highest = page.rows.front().score;
    std::int32_t lowest = page.rows.back().score;
    return to >= lowest && (!from || *from <= highest);
  });
}

void Leaderboard::Keep(std::size_t start, std::size_t limit, const std::vector<RankedRow>& rows) {
  auto same = std::find_if(pages_.begin(), pages_.end(), [&](const KeptPage& page) {
    return page.start == start && page.limit == limit;
  });
  if (same == pages_.end() && pages_.size() >= kPagesKept) {
    same = std::min_element(pages_.begin(), pages_.end(), [](const KeptPage& a, const KeptPage& b) {
      return a.keptAs < b.keptAs;
    });
  }
  if (same == pages_.end()) {
    pages_.push_back({start, limit, rows, ++keeps_});
  } else {
    *same = {start, limit, rows, ++keeps_};
  }
}

std::int32_t Leaderboard::UpdateScore(std::string_view id, std::int32_t score) {
  PlayerChange change = storage_.UpdateScore(id, score);
  if (change.changed) {
    Apply(change.key);
  }
  return change.key.score;
}

bool Leaderboard::UpdateScoreLater(std::string_view id, std::int32_t score, BestDone done) {
  return storage_.UpdateScoreLater(
      id, score,
      [this, done = std::move(done)](std::optional<PlayerChange> change, std::exception_ptr error) {
        if (!change) {
          done(std::nullopt, error);
          return;
        }
        // Into the index before the answer, as UpdateScore does: a client
        // that reads the board after its acknowledged upload sees it.
        try {
          if (change->changed) {
            Apply(change->key);
          }
        } catch (...) {
          done(std::nullopt, std::current_exception());
          return;
        }
        done(change->key.score, nullptr);
      });
}

std::vector<RankedRow> Leaderboard::Page(std::size_t start, std::size_t limit) {
  std::vector<PlayerKey> keys;
  std::vector<std::int64_t> ranks;
  std::uint64_t seen = 0;
  {
    std::shared_lock lock(mutex_);
    for (const KeptPage& page : pages_) {
      if (page.start == start && page.limit == limit) {
        return page.rows;
      }
    }
    seen = changes_;
    keys = index_.Page(start, limit);
    ranks.reserve(keys.size());
    // Ranks within a page only change where the score changes.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i > 0 && keys[i].score == keys[i - 1].score) {
        ranks.push_back(ranks.back());
      } else {
        ranks.push_back(index_.CountAbove(keys[i].score) + 1);
      }
    }
  }
  std::vector<std::uint32_t> pids;
  pids.reserve(keys.size());
  for (const PlayerKey& key : keys) {
    pids.push_back(key.pid);
  }
  std::vector<Player> players = storage_.PlayersByPid(pids);
  std::vector<RankedRow> rows;
  rows.reserve(keys.size());
  std::sort(players.begin(), players.end(),
            [](const Player& a, const Player& b) { return a.key.pid < b.key.pid; });
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto found = std::lower_bound(
        players.begin(), players.end(), keys[i].pid,
        [](const Player& player, std::uint32_t pid) { return player.key.pid < pid; });
    if (found == players.end() || found->key.pid != keys[i].pid) {
      continue;  // cannot happen while players are never deleted
    }
    bool verified = found->verifiedScore >= 0 && found->verifiedScore >= keys[i].score;
    rows.push_back(
        {std::move(found->id), std::move(found->firstName), keys[i].score, ranks[i], verified});
  }
  if (keepPages_) {
    // Only if nobody holds the index: a page read once is not worth making
    // the readers of other pages wait, and one read again soon gets kept.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock() && changes_ == seen) {
      Keep(start, limit, rows);
    }
  }
  return rows;
}

std::optional<RankedRow> Leaderboard::OwnLine(std::string_view id) {
  std::optional<Player> player = storage_.FindPlayer(id);
  if (!player) {
    return std::nullopt;
  }
  std::shared_lock lock(mutex_);
  // The index's view of the player, so this line agrees with the page even
  // while a change from another process is still on its way.
  PlayerKey key = index_.Find(player->key.pid).value_or(player->key);
  bool verified = player->verifiedScore >= 0 && player->verifiedScore >= key.score;
  return RankedRow{player->id, player->firstName, key.score, index_.CountAbove(key.score) + 1,
                   verified};
}

std::optional<std::vector<RankedRow>> Leaderboard::Around(std::string_view id, std::size_t range) {
  std::optional<Player> player = storage_.FindPlayer(id);
  if (!player) {
    return std::nullopt;
  }
  std::optional<std::size_t> position;
  {
    std::shared_lock lock(mutex_);
    position = index_.PositionOf(player->key.pid);
  }
  if (!position) {
    // Stored, but its change has not reached this process's index yet.
    std::optional<RankedRow> own = OwnLine(id);
    return own ? std::vector<RankedRow>{*own} : std::vector<RankedRow>{};
  }
  std::size_t start = *position > range ? *position - range : 0;
  return Page(start, *position - start + range + 1);
}

std::optional<std::vector<RankedRow>> Leaderboard::Friends(
    std::string_view id, const std::vector<std::string>& friendIds) {
  std::optional<RankedRow> own = OwnLine(id);
  if (!own) {
    return std::nullopt;
  }
  std::vector<RankedRow> rows{*own};
  for (const std::string& friendId : friendIds) {
    bool listed = std::any_of(rows.begin(), rows.end(),
                              [&](const RankedRow& row) { return row.id == friendId; });
    if (listed) {
      continue;
    }
    if (std::optional<RankedRow> line = OwnLine(friendId)) {
      rows.push_back(std::move(*line));
    }
  }
  // Score down (equal scores keep the player first, then the friends in the
  // order listed), then competition ranks among these rows alone.
  std::stable_sort(rows.begin(), rows.end(), [](const RankedRow& a, const RankedRow& b) {
    return a.score != b.score ? a.score > b.score : a.rank < b.rank;
  });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].rank = i > 0 && rows[i].score == rows[i - 1].score ? rows[i - 1].rank
                                                               : static_cast<std::int64_t>(i) + 1;
  }
  return rows;
}

std::size_t Leaderboard::PlayerCount() const {
  std::shared_lock lock(mutex_);
  return index_.size();
}

std::size_t Leaderboard::IndexBytes() const {
  std::shared_lock lock(mutex_);
  return index_.MemoryBytes();
}

}  // namespace eggfall::backend
