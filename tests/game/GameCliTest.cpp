// The whole program: two headless runs on one data folder keep one player
// record on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/GameData.h"
#include "game/GameDataJson.h"
#include "game/NrbfString.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so this can also fill a
// failure message when a log was never written.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Read and Apply return an error that tests true on failure. EXPECT is used because gtest's ASSERT
// macros need a function returning void; after a failure the caller still gets a record, so the
// test goes on.
GameData ReadSave(const fs::path& path) {
  std::string text;
  GameData record;
  EXPECT_FALSE(NrbfString::Read(ReadBytes(path), text));
  EXPECT_FALSE(GameDataJson::Apply(text, record));
  return record;
}

// XDG_DATA_HOME points the program at the test's own folder, so both runs share one save. The
// paths sit in single quotes, so they must not contain one. Returns what std::system reports, 0
// for a clean exit.
int RunGame(const test::TempDir& data, const std::string& logName) {
  const std::string command = "XDG_DATA_HOME='" + data.str() +
                              "' '" EGGFALL_BINARY_DIR "/bin/eggfall' --headless --frames 120 > '" +
                              (data.path() / logName).string() + "' 2>&1";
  return std::system(command.c_str());
}

TEST(GameCliTest, TwoHeadlessRunsKeepOneRecordWithTheSameGuestId) {
  if (!fs::exists(EGGFALL_BINARY_DIR "/bin/eggfall"))
    GTEST_SKIP() << "bin/eggfall not built";
  test::TempDir data;
  const fs::path file = data.path() / "eggfall/game_data/game_saves/gamedata.txt";

  ASSERT_EQ(RunGame(data, "first.log"), 0) << ReadBytes(data.path() / "first.log");
  ASSERT_TRUE(fs::exists(file)) << ReadBytes(data.path() / "first.log");
  GameData first = ReadSave(file);
  EXPECT_EQ(first.nonLoggedInId.size(), 36u);
  EXPECT_EQ(first.continueTicket, 3);
  EXPECT_EQ(first.maxHealth, GameData::ProjectDefaults().maxHealth);

  // Spend the tickets and set a best score between the runs, as play would.
  GameData spent = first;
  // Zero tickets make the 3 after the second run proof of a refill, not of a value carried over.
  spent.continueTicket = 0;
  spent.highscore = 4242;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the second run opens the file.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << NrbfString::Write(GameDataJson::Write(spent));

  ASSERT_EQ(RunGame(data, "second.log"), 0) << ReadBytes(data.path() / "second.log");
  GameData second = ReadSave(file);
  EXPECT_EQ(second.nonLoggedInId, first.nonLoggedInId);
  EXPECT_EQ(second.continueTicket, 3) << "the quit moment refills the tickets before saving";
  EXPECT_EQ(second.highscore, 4242);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

}  // namespace
}  // namespace eggfall
