// The save file in the whole game scene, saved at the app's own moments: an
// unreadable file is kept beside the new one, never just replaced, and a
// record the load would refuse is never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/GameData.h"
#include "game/GameDataJson.h"
#include "game/NrbfString.h"
#include "support/GameWorld.h"

namespace eggfall::test {
namespace {

namespace fs = std::filesystem;

fs::path SavesFolder(const TestWorld& w) {
  return w.dataDir.path() / "game_data" / "game_saves";
}
fs::path SaveFile(const TestWorld& w) {
  return SavesFolder(w) / "gamedata.txt";
}
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const TestWorld& w, const std::string& bytes) {
  fs::create_directories(SavesFolder(w));
  std::ofstream(SaveFile(w), std::ios::binary) << bytes;
}
// The kept copies, oldest first.
std::vector<fs::path> KeptCopies(const TestWorld& w) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(SavesFolder(w)))
    if (e.path().filename().string().rfind("gamedata.txt.unreadable-", 0) == 0)
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}
GameData Read(const TestWorld& w) {
  std::string text;
  GameData d;
  EXPECT_FALSE(NrbfString::Read(Bytes(SaveFile(w)), text));
  EXPECT_FALSE(GameDataJson::Apply(text, d));
  return d;
}

TEST(SaveKeeping, AnUnreadableFileIsKeptBesideTheNewSaveAndTheThreeNewestStay) {
  const std::string unreadable[] = {
      "plain text, not a stream",
      NrbfString::Write("not json"),
      NrbfString::Write(R"({"highscore":"many"})"),
      NrbfString::Write("{}").substr(0, 20),
      std::string("\x00\x01\x02", 3),
  };
  GameWorld g([&](TestWorld& w) { Write(w, unreadable[0]); });
  for (std::size_t i = 0; i < std::size(unreadable); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      g.scene.reset();                // the app quits (and saves)
      Write(g.world, unreadable[i]);  // the file is damaged before the next start
      g.Load();
    }
    ASSERT_EQ(Bytes(SaveFile(g.world)), unreadable[i]) << "loading changes nothing on disk";
    g.data.highscore = 100 + static_cast<int>(i);
    g.world.log.Clear();
    g.scene->AppPause(true);  // the app goes to the background: a save

    EXPECT_EQ(Read(g.world).highscore, 100 + static_cast<int>(i)) << "the new save is written";
    const std::vector<fs::path> kept = KeptCopies(g.world);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(Bytes(kept.back()), unreadable[i]) << "the newest copy holds the unreadable file";
    EXPECT_TRUE(g.world.log.Contains(LogLevel::Warning, kept.back().string()))
        << "the log says where it is";
    EXPECT_EQ(kept.size(), std::min<std::size_t>(i + 1, 3));

    // Later saves of a readable file keep nothing more.
    g.scene->AppPause(false);
    g.scene->AppPause(true);
    EXPECT_EQ(KeptCopies(g.world).size(), kept.size());
  }
  const std::vector<fs::path> kept = KeptCopies(g.world);
  ASSERT_EQ(kept.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_EQ(Bytes(kept[k]), unreadable[2 + k]) << "the three newest";
}

TEST(SaveKeeping, ARecordTooLargeToReadBackIsNotWrittenAndThePreviousSaveStays) {
  GameWorld g;
  g.data.highscore = 50;
  g.scene->AppPause(true);
  const std::string previous = Bytes(SaveFile(g.world));
  ASSERT_EQ(Read(g.world).highscore, 50);

  // Notifications from a server that sent far too much.
  const std::string huge(1u << 20, 'n');
  for (int i = 0; i < 17; ++i)
    g.data.notificationsANDROID.push_back(
        {true, i, "Title", huge, "small", "large", NotificationTimeFormat::DAYS});
  g.data.highscore = 60;
  g.world.log.Clear();
  g.scene->AppPause(false);
  g.scene->AppPause(true);
  EXPECT_TRUE(g.world.log.Contains(LogLevel::Error, "Game data not saved"));
  EXPECT_EQ(Bytes(SaveFile(g.world)), previous) << "the previous save is kept";

  // The quit refuses it too, and the next start reads the previous save
  // without a complaint.
  g.scene.reset();
  EXPECT_EQ(Bytes(SaveFile(g.world)), previous);
  g.data = GameData::ProjectDefaults();
  g.world.log.Clear();
  g.Load();
  EXPECT_EQ(g.data.highscore, 50);
  EXPECT_FALSE(g.world.log.Contains(LogLevel::Error, "not loaded"));
}

}  // namespace
}  // namespace eggfall::test
