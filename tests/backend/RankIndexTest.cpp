/*
 * Checks RankIndex against a simple model: the same updates go to the index and to a map that is
 * sorted afresh for each comparison, and pages, counts and positions must agree. Fixed cases then
 * cover changes that arrive late or twice, queries that are empty or out of range, and memory per
 * player. The random seed is fixed, so a failing run can be repeated.
 */
#include "backend/service/RankIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace eggfall::backend {
namespace {

// The same operations on a plain sorted list, the obviously right answer.
struct SlowBoard {
  std::map<std::uint32_t, PlayerKey> players;

  void Apply(const PlayerKey& key) {
    auto found = players.find(key.pid);
    // Strictly greater, so an equal score keeps the old reachedSeq: a player with score 10 at seq
    // 1 who sends 10 again at seq 9 stays at seq 1.
    if (found == players.end() || key.score > found->second.score) {
      players[key.pid] = key;
    }
  }
  std::vector<PlayerKey> Ordered() const {
    std::vector<PlayerKey> all;
    for (const auto& [pid, key] : players) {
      all.push_back(key);
    }
    std::sort(all.begin(), all.end(), [](const PlayerKey& a, const PlayerKey& b) {
      if (a.score != b.score) {
        return a.score > b.score;
      }
      return a.reachedSeq != b.reachedSeq ? a.reachedSeq < b.reachedSeq : a.pid < b.pid;
    });
    return all;
  }
};

void ExpectSame(const RankIndex& index, const SlowBoard& slow) {
  auto ordered = slow.Ordered();
  ASSERT_EQ(index.size(), ordered.size());
  // Asks for five more rows than exist, so the page must stop at the end of the board.
  auto page = index.Page(0, ordered.size() + 5);
  ASSERT_EQ(page.size(), ordered.size());
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    ASSERT_EQ(page[i].pid, ordered[i].pid) << "position " << i;
    ASSERT_EQ(page[i].score, ordered[i].score);
    // Only strictly higher scores count, so ties share a count but not a position: scores 50, 40,
    // 40 give counts 0, 1, 1 and positions 0, 1, 2.
    std::int64_t above = std::count_if(ordered.begin(), ordered.end(), [&](const PlayerKey& k) {
      return k.score > ordered[i].score;
    });
    ASSERT_EQ(index.CountAbove(ordered[i].score), above);
    ASSERT_EQ(index.PositionOf(ordered[i].pid), i) << "pid " << ordered[i].pid;
  }
  // Pages from every start agree with the full order.
  for (std::size_t start = 0; start < ordered.size(); start += 7) {
    auto part = index.Page(start, 5);
    for (std::size_t k = 0; k < part.size(); ++k) {
      ASSERT_EQ(part[k].pid, ordered[start + k].pid);
    }
  }
}

TEST(RankIndex, RandomUpdatesMatchASortedList) {
  std::mt19937 random(7);
  RankIndex index;
  SlowBoard slow;
  std::vector<PlayerKey> initial;
  std::int64_t seq = 0;
  for (std::uint32_t pid = 1; pid <= 300; ++pid) {
    initial.push_back({pid, static_cast<std::int32_t>(random() % 50), ++seq});
    slow.Apply(initial.back());
  }
  index.Rebuild(initial);
  ExpectSame(index, slow);
  for (int step = 0; step < 3000; ++step) {
    // Few distinct scores so ties are common; some pids are new.
    PlayerKey key{static_cast<std::uint32_t>(1 + random() % 400),
                  static_cast<std::int32_t>(random() % 60), ++seq};
    index.Apply(key);
    slow.Apply(key);
    // A comparison scans the whole list for each player, so it runs only every 250 steps and once
    // after the loop.
    if (step % 250 == 0) {
      ExpectSame(index, slow);
    }
  }
  ExpectSame(index, slow);
}

TEST(RankIndex, ChangesApplyInAnyOrderAndTwice) {
  // Another process's notifications may arrive late, twice, or after a newer
  // local change; the outcome must be the same.
  const PlayerKey older{5, 10, 1};
  const PlayerKey newer{5, 20, 2};
  RankIndex inOrder;
  inOrder.Apply(older);
  inOrder.Apply(newer);
  RankIndex reversed;
  // Apply returns whether the index changed, so the lower score and the repeat both give false.
  EXPECT_TRUE(reversed.Apply(newer));
  EXPECT_FALSE(reversed.Apply(older));
  EXPECT_FALSE(reversed.Apply(newer));
  EXPECT_EQ(reversed.size(), 1u);
  EXPECT_EQ(reversed.Find(5)->score, inOrder.Find(5)->score);
  EXPECT_EQ(reversed.Find(5)->reachedSeq, 2);
}

TEST(RankIndex, EmptyAndOutOfRange) {
  RankIndex index;
  EXPECT_TRUE(index.Page(0, 10).empty());
  EXPECT_EQ(index.CountAbove(0), 0);
  EXPECT_FALSE(index.Find(3));
  index.Rebuild({{3, 5, 1}});
  EXPECT_TRUE(index.Page(1, 10).empty());
  EXPECT_TRUE(index.Page(0, 0).empty());
  // The one player has score 5, which is above 4 but not above itself.
  EXPECT_EQ(index.CountAbove(4), 1);
  EXPECT_EQ(index.CountAbove(5), 0);
  EXPECT_FALSE(index.Find(1000000));
  EXPECT_FALSE(index.PositionOf(4));
  EXPECT_FALSE(index.PositionOf(1000000));
}

TEST(RankIndex, StaysWellUnderAHundredBytesPerPlayer) {
  std::vector<PlayerKey> players;
  for (std::uint32_t pid = 1; pid <= 100000; ++pid) {
    // Each of the 1000 scores is shared by 100 players, and the pid doubles as the sequence
    // number.
    players.push_back({pid, static_cast<std::int32_t>(pid % 1000), pid});
  }
  RankIndex index;
  index.Rebuild(players);
  // The division rounds down, so this holds exactly when the total is below 10,000,000 bytes.
  EXPECT_LT(index.MemoryBytes() / players.size(), 100u);
}

}  // namespace
}  // namespace eggfall::backend
