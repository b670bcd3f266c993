/*
 * Checks how finished runs are kept on disk: the latest ones in a ring of numbered slots, the
 * highest score in a file of its own. Scored makes a small valid record, the test hands it to Keep
 * together with its encoded bytes, and ScoreAt decodes the file to see which run it holds. Files
 * are read back only after Flush. Opening a second archive on the same folder stands for a new
 * start of the game, which has to pick up both the ring position and the best.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/record/RunArchive.h"
#include "game/record/RunRecord.h"
#include "platform/storage/FileSystem.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// The least the decoder accepts: a screen size, some health, a few frames and one Start event. The
// seed follows the score, so runs with different scores also differ in their seed.
RunRecord Scored(int score) {
  RunRecord r;
  r.seed = static_cast<std::uint32_t>(score);
  r.claimedScore = score;
  r.start.screenWidth = 540;
  r.start.screenHeight = 960;
  r.start.maxHealth = 3;
  r.frames.assign(10, RunFrame{4, false, 0, 0});
  r.events = {{0, RunEventKind::Start, RunEventPhase::BeforeFrame}};
  return r;
}

// The score of the record kept at `path`, or -1 when there is none that reads.
int ScoreAt(const std::string& path) {
  std::string bytes;
  RunRecord r;
  // Both calls return an error that tests true, and the decoder runs only if the file could be
  // read. No test uses a negative score, so -1 cannot be mistaken for one.
  if (FileSystem::ReadFile(path, bytes) || DecodeRunRecord(bytes, r))
    return -1;
  return r.claimedScore;
}

TEST(RunArchive, KeepsTheLastTwentyAndTheBestAcrossStarts) {
  test::TempDir dir;
  const std::string folder = FileSystem::Join(dir.str(), "runs");
  // Scores 1..25 with the best (500) as the 8th: the ring wraps, the best
  // stays although its slot is taken again.
  auto score = [](int k) { return k == 8 ? 500 : k; };
  {
    RunArchive archive;
    archive.SetFolder(folder);
    for (int k = 1; k <= 25; ++k) {
      const RunRecord r = Scored(score(k));
      ASSERT_FALSE(archive.Keep(r, EncodeRunRecord(r)));
    }
    archive.Flush();
    EXPECT_TRUE(archive.TakeErrors().empty());
  }
  RunArchive again;
  EXPECT_FALSE(again.SetFolder(folder));
  // Runs 21..25 took slots 1..5; slots 6..20 still hold runs 6..20.
  for (int slot = 0; slot < RunArchive::kLastRuns; ++slot) {
    // Index 0 holds run 21 and index 4 run 25; from index 5 on, index n holds run n + 1. Index 7
    // is therefore run 8 with its 500, kept there as well as in the best file.
    const int k = slot < 5 ? 21 + slot : slot + 1;
    EXPECT_EQ(ScoreAt(again.LastPath(slot)), score(k)) << "slot " << slot + 1;
  }
  EXPECT_EQ(ScoreAt(again.BestPath()), 500);
  // A new start goes on in the ring and keeps the best it found.
  const RunRecord lower = Scored(400), higher = Scored(600);
  // Run 26 goes to index 5, because 25 runs have moved the ring once round and five further. Its
  // 400 does not beat 500, while the 600 after it takes index 6 and the best.
  ASSERT_FALSE(again.Keep(lower, EncodeRunRecord(lower)));
  again.Flush();
  EXPECT_EQ(ScoreAt(again.LastPath(5)), 400);
  EXPECT_EQ(ScoreAt(again.BestPath()), 500);
  ASSERT_FALSE(again.Keep(higher, EncodeRunRecord(higher)));
  again.Flush();
  EXPECT_EQ(ScoreAt(again.LastPath(6)), 600);
  EXPECT_EQ(ScoreAt(again.BestPath()), 600);
}

TEST(RunArchive, ADamagedFolderStartsAfreshWithoutLosingNewRuns) {
  test::TempDir dir;
  const std::string folder = FileSystem::Join(dir.str(), "runs");
  ASSERT_FALSE(FileSystem::CreateDirectory(folder));
  ASSERT_FALSE(FileSystem::WriteFileAtomic(FileSystem::Join(folder, "next.txt"), "banana"));
  ASSERT_FALSE(FileSystem::WriteFileAtomic(FileSystem::Join(folder, "best.egrr"), "EGRRjunk"));
  RunArchive archive;
  // Two damaged files give one message that names both problems, and the archive stays usable: the
  // ring begins again at index 0, and even a score of 3 becomes the best.
  const auto problem = archive.SetFolder(folder);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("does not name a slot"), std::string::npos) << *problem;
  EXPECT_NE(problem->find("next run replaces it"), std::string::npos) << *problem;
  const RunRecord r = Scored(3);
  ASSERT_FALSE(archive.Keep(r, EncodeRunRecord(r)));
  archive.Flush();
  EXPECT_EQ(ScoreAt(archive.LastPath(0)), 3);
  EXPECT_EQ(ScoreAt(archive.BestPath()), 3) << "an unreadable best is replaced";
}

TEST(RunArchive, NoFolderKeepsNothing) {
  RunArchive archive;
  const RunRecord r = Scored(3);
  // Without a folder Keep is not an error, so a caller need not check for one first.
  EXPECT_FALSE(archive.Keep(r, EncodeRunRecord(r)));
  archive.Flush();
}

}  // namespace
}  // namespace eggfall
