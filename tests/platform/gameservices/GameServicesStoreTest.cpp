// The desktop game services' record file: round trip, atomic replacement,
// and damaged files that are logged, set aside and never lose good entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/gameservices/GameServicesStore.h"
#include "platform/storage/FileSystem.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Each test gets its own temporary folder and a captured log, so corrupt copies and error lines
// can be counted from zero.
struct StoreTest : ::testing::Test {
  Log log;
  test::TempDir dir;
  std::string path = FileSystem::Join(dir.str(), "gameservices.json");

  StoreTest() {
    log.SetEcho(false);
    log.SetCapture(true);
  }
  // Binary mode keeps the bytes exactly as given, which the comparisons with the set-aside copy
  // need. The temporary stream closes at the end of the statement, so the file is complete before
  // a store loads it.
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string Read(const std::string& file) {
    std::string out;
    // ReadFile hands back an error if there is one, so nullopt means the read worked.
    EXPECT_EQ(FileSystem::ReadFile(file, out), std::nullopt);
    return out;
  }
  int CorruptCopies() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      n += e.path().filename().string().find(".corrupt-") != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(StoreTest, WhatIsKeptComesBackAfterARestart) {
  {
    // The inner scope ends this store before the next one loads. There is no Flush, so destroying
    // the store has to see its last change onto the disk.
    GameServicesStore store(log, path);
    store.Load();
    EXPECT_TRUE(store.bestScores().empty());
    EXPECT_TRUE(store.SetSession("Hen", true));
    EXPECT_TRUE(store.SubmitScore("board", 420));
    EXPECT_TRUE(store.SubmitScore("board", 100));  // lower: the best stays
    EXPECT_TRUE(store.SetAchievement("ach1", {true, 0}));
    EXPECT_TRUE(store.SetAchievement("ach2", {false, 3}));
  }
  EXPECT_FALSE(FileSystem::FileExists(FileSystem::TemporaryPathFor(path)));
  GameServicesStore again(log, path);
  again.Load();
  EXPECT_EQ(again.playerName(), "Hen");
  EXPECT_TRUE(again.signedIn());
  EXPECT_EQ(again.BestScore("board"), 420);
  // A board without a score gives nullopt, which keeps "never played" apart from a best of 0.
  EXPECT_EQ(again.BestScore("other"), std::nullopt);
  EXPECT_TRUE(again.Achievement("ach1").unlocked);
  EXPECT_FALSE(again.Achievement("ach2").unlocked);
  EXPECT_EQ(again.Achievement("ach2").steps, 3);
  EXPECT_FALSE(log.Contains(LogLevel::Error, "Game services"));
}

TEST_F(StoreTest, NothingChangedWritesNothing) {
  GameServicesStore store(log, path);
  store.Load();
  ASSERT_TRUE(store.SubmitScore("board", 50));
  // Flush waits for the write to finish, so the file can be removed without a late write bringing
  // it back. After that, its absence proves that the repeated values wrote nothing, though both
  // calls still answer true.
  store.Flush();
  std::filesystem::remove(path);
  EXPECT_TRUE(store.SubmitScore("board", 50));
  EXPECT_TRUE(store.SetAchievement("ach1", {}));  // as it was: locked
  store.Flush();
  EXPECT_FALSE(FileSystem::FileExists(path)) << "an unchanged record is not rewritten";
}

TEST_F(StoreTest, AFileThatIsNotJsonIsLoggedSetAsideAndNeverOverwrittenUnseen) {
  const std::string garbage = "{\"leaderboards\": {\"board\": {\"best\": 9";  // cut short
  Write(garbage);
  GameServicesStore store(log, path);
  store.Load();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "is not valid JSON"));
  EXPECT_TRUE(store.bestScores().empty());
  ASSERT_EQ(CorruptCopies(), 1);
  EXPECT_EQ(Read(path + ".corrupt-1"), garbage);
  // New progress goes on; the damaged bytes stay in their copy.
  EXPECT_TRUE(store.SubmitScore("board", 7));
  store.Flush();
  EXPECT_EQ(Read(path + ".corrupt-1"), garbage);
  GameServicesStore again(log, path);
  again.Load();
  EXPECT_EQ(again.BestScore("board"), 7);
  // A second damage gets its own copy.
  Write("\x01\x02 not json");
  GameServicesStore third(log, path);
  third.Load();
  // The name ending in .corrupt-1 is taken, so the new damage must not replace the first copy.
  EXPECT_EQ(CorruptCopies(), 2);
}

TEST_F(StoreTest, BadEntriesAreLeftOutAndEveryGoodOneIsKept) {
  const std::string text = R"({
    "version": 1,
    "player": "Hen",
    "signed_in": "maybe",
    "leaderboards": {
      "board": {"best": 1234},
      "broken": {"best": "lots"},
      "alsoBroken": 5,
      "unknownToThisBuild": {"best": 77}
    },
    "achievements": {
      "ach1": {"unlocked": true, "steps": 0},
      "ach2": {"unlocked": "yes"},
      "ach3": {"steps": -4},
      "ach4": {"unlocked": true}
    }
  })";
  Write(text);
  GameServicesStore store(log, path);
  store.Load();
  // The five are signed_in, broken, alsoBroken, ach2 and ach3. ach4 only leaves out its steps,
  // which is no error, and an id this build does not know is kept as a good entry.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "has 5 unreadable entries"));
  EXPECT_EQ(store.playerName(), "Hen");
  // A sign-in flag that cannot be read counts as signed out, while the player's name beside it is
  // kept.
  EXPECT_FALSE(store.signedIn());
  EXPECT_EQ(store.BestScore("board"), 1234);
  EXPECT_EQ(store.BestScore("unknownToThisBuild"), 77);
  EXPECT_EQ(store.BestScore("broken"), std::nullopt);
  EXPECT_TRUE(store.Achievement("ach1").unlocked);
  EXPECT_TRUE(store.Achievement("ach4").unlocked);
  EXPECT_FALSE(store.Achievement("ach2").unlocked);
  EXPECT_EQ(Read(path + ".corrupt-1"), text) << "the file as it was is kept aside";
  // The next write keeps the good entries, unknown ids included.
  ASSERT_TRUE(store.SubmitScore("board", 2000));
  store.Flush();
  GameServicesStore again(log, path);
  again.Load();
  EXPECT_EQ(again.BestScore("board"), 2000);
  EXPECT_EQ(again.BestScore("unknownToThisBuild"), 77);
  EXPECT_TRUE(again.Achievement("ach4").unlocked);
}

TEST_F(StoreTest, AnOversizedFileIsMovedAsideUnread) {
  // Ten bytes over the limit is enough: the log says the file cannot be read, not that its JSON is
  // invalid.
  Write(std::string(GameServicesStore::kMaxFileBytes + 10, ' '));
  GameServicesStore store(log, path);
  store.Load();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot be read"));
  EXPECT_FALSE(FileSystem::FileExists(path));
  EXPECT_EQ(CorruptCopies(), 1);
  EXPECT_TRUE(store.SubmitScore("board", 1));
}

TEST_F(StoreTest, AnUnwritableFolderIsLoggedAndTheChangeStaysInMemory) {
  // The record's folder would lie beneath path, where the next line puts a plain file, so the
  // folder cannot be made and the write must fail.
  GameServicesStore store(log, FileSystem::Join(path, "sub/gameservices.json"));
  Write("a plain file where a folder should be");
  store.Load();
  EXPECT_TRUE(store.SubmitScore("board", 5));
  store.Flush();
  EXPECT_FALSE(log.Contains(LogLevel::Error, "could not be written"))
      << "logged on the main thread";
  // Flush finishes the attempt but the failure is only held; this call puts it in the log, on the
  // thread that makes it.
  store.ReportWriteErrors();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "could not be written"));
  EXPECT_EQ(store.BestScore("board"), 5);
  // The next change goes out again.
  std::filesystem::remove(path);
  // 6 beats the 5 held in memory, so it counts as a change and starts a write. With the plain file
  // gone, the store makes the missing folders itself.
  EXPECT_TRUE(store.SubmitScore("board", 6));
  store.Flush();
  store.ReportWriteErrors();
  EXPECT_TRUE(FileSystem::FileExists(FileSystem::Join(path, "sub/gameservices.json")));
}

TEST(StoreNames, NamesAreCleanedForKeepingAndShowing) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Hen", "Hen"},
      {"  Hen  ", "Hen"},
      {"He\nn\x7f", "Hen"},
      {"Hühnchen", "Hühnchen"},
      {"\xff\xfeOk", "Ok"},  // broken sequences dropped
      {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
  };
  // Control characters go even from the middle of a name, outer spaces are trimmed, and the 30
  // characters of the last case are cut to 24, ending at x.
  for (const auto& c : cases)
    EXPECT_EQ(GameServicesStore::CleanName(c.in), c.out) << c.in;
  std::string accents;
  for (int i = 0; i < 30; ++i)
    accents += "\xc3\xa9";
  // Thirty é take 60 bytes; the limit counts characters, so 24 of them remain in 48 bytes.
  EXPECT_EQ(GameServicesStore::CleanName(accents).size(), 24u * 2)
      << "cut on a character, not inside one";
}

}  // namespace
}  // namespace eggfall
