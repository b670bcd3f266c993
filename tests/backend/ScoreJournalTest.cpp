#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TestServer.h"
#include "backend/storage/sqlite/SqliteStorage.h"

namespace eggfall::backend::testing {
namespace {

namespace fs = std::filesystem;

using Scores = std::map<std::string, std::int32_t>;

// The database's files (not the journal's), as a power cut leaves them; its
// shared-memory index is rebuilt by whoever opens it first.
void CopyDatabase(const std::string& from, const std::string& to) {
  fs::remove(to + "-shm");
  for (const char* suffix : {"", "-wal"}) {
    fs::remove(to + suffix);
    if (fs::exists(from + suffix)) {
      fs::copy_file(from + suffix, to + suffix);
    }
  }
}

Scores Stored(SqliteStorage& storage, const Scores& ids) {
  Scores scores;
  for (const auto& [id, unused] : ids) {
    if (auto player = storage.FindPlayer(id)) {
      scores[id] = player->key.score;
    }
  }
  return scores;
}

Scores Ranked(SqliteStorage& storage, const Scores& ids) {
  std::map<std::uint32_t, std::int32_t> byPid;
  storage.ForEachRanked([&](const PlayerKey& key) { byPid[key.pid] = key.score; });
  Scores scores;
  for (const auto& [id, unused] : ids) {
    if (auto player = storage.FindPlayer(id)) {
      scores[id] = byPid.at(player->key.pid);
    }
  }
  return scores;
}

struct LostCommits {
  std::string name;
  // How many of the batches below the database still holds after the power
  // cut; the journal holds them all.
  std::size_t kept;
};

void PrintTo(const LostCommits& cut, std::ostream* out) {
  *out << cut.name;
}

class ScoreJournal : public ::testing::TestWithParam<LostCommits> {};

// Batches of uploads, each acknowledged, each followed by a snapshot of the
// database's files. A power cut can take the database's last commits (they
// do not wait for the disk) but not the journal's (they do): the snapshot
// stands for what the disk kept of the database. Opened again, the storage
// must hold every acknowledged score, in its rows and in its ranked order.
TEST_P(ScoreJournal, APowerCutTakingTheDatabasesLastCommitsLosesNoAcknowledgedScore) {
  TempFolder folder;
  const std::string path = folder.path() + "/game.sqlite";
  const std::vector<std::vector<std::pair<std::string, std::int32_t>>> batches = {
      {{"ann", 10}, {"bob", 20}},
      {{"ann", 50}, {"cid", 5}, {"bob", 15}},
      {{"dee", 7}, {"cid", 9}, {"dee", 8}},
  };
  Scores acknowledged;
  {
    SqliteStorage storage(path);
    CopyDatabase(path, folder.path() + "/kept0");
    for (std::size_t b = 0; b < batches.size(); ++b) {
      for (const auto& [id, score] : batches[b]) {
        acknowledged[id] = storage.UpdateScore(id, score).key.score;
      }
      CopyDatabase(path, folder.path() + "/kept" + std::to_string(b + 1));
    }
  }
  EXPECT_EQ(acknowledged, (Scores{{"ann", 50}, {"bob", 20}, {"cid", 9}, {"dee", 8}}));

  CopyDatabase(folder.path() + "/kept" + std::to_string(GetParam().kept), path);
  {
    SqliteStorage reopened(path);
    EXPECT_EQ(Stored(reopened, acknowledged), acknowledged);
    EXPECT_EQ(Ranked(reopened, acknowledged), acknowledged);
    // Raised once more after the replay: the journal goes on past it.
    EXPECT_EQ(reopened.UpdateScore("bob", 25).key.score, 25);
  }
  acknowledged["bob"] = 25;
  // And once more, with nothing lost this time: the replayed entries are
  // not applied a second time over the newer score.
  SqliteStorage again(path);
  EXPECT_EQ(Stored(again, acknowledged), acknowledged);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ScoreJournal,
                         ::testing::Values(LostCommits{"AllBatchesLost", 0},
                                           LostCommits{"LastTwoLost", 1},
                                           LostCommits{"LastLost", 2},
                                           LostCommits{"NothingLost", 3}),
                         [](const auto& info) { return info.param.name; });

// An operator's command opens the database while the server runs: it must
// not write, apply or forget the server's journal (whose latest entries the
// server may not have applied yet). Two writers of one journal would also
// number their entries alike, and the server's next upload would fail.
TEST(ScoreJournalOwner, ASecondStorageOnTheSameFileLeavesTheJournalToTheFirst) {
  TempFolder folder;
  const std::string path = folder.path() + "/game.sqlite";
  SqliteStorage server(path);
  server.UpdateScore("ann", 10);
  {
    SqliteStorage command(path);
    EXPECT_EQ(command.FindPlayer("ann")->key.score, 10);
    command.Login("ann", "Ann", "");
    EXPECT_EQ(command.UpdateScore("cid", 5).key.score, 5);
  }
  EXPECT_EQ(server.UpdateScore("ann", 30).key.score, 30);
  EXPECT_EQ(server.UpdateScore("cid", 6).key.score, 6);
  EXPECT_EQ(server.FindPlayer("ann")->firstName, "Ann");
}

}  // namespace
}  // namespace eggfall::backend::testing
