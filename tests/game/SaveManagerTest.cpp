// The save component at its life-cycle moments, on a real data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/GameData.h"
#include "game/GameDataJson.h"
#include "game/NrbfString.h"
#include "game/SaveManager.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

namespace fs = std::filesystem;

// Each test sets up the disk and record, then calls Make. The component works directly on this
// record through a pointer, so tests change it in place. save points into the scene and is valid
// only while the scene returned by Make lives.
struct SaveManagerTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
  SaveManager* save = nullptr;

  fs::path gameFolder() const { return world.dataDir.path() / "game_data"; }
  fs::path savesFolder() const { return gameFolder() / "game_saves"; }
  fs::path file() const { return savesFolder() / "gamedata.txt"; }

  // The fields are set inside the build callback because an active component loads the file while
  // the scene starts; by the time Make returns, record may already hold the file's values.
  std::unique_ptr<Scene> Make(bool isActive) {
    return world.MakeScene([&, isActive](Scene& s) {
      save = &s.CreateObject("SaveManager").AddComponent<SaveManager>();
      save->isActive = isActive;
      save->gameData = &record;
    });
  }

  // Gives an empty string when the file is missing, so an empty result does not prove that a file
  // exists.
  std::string ReadFileBytes() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFileBytes(const std::string& bytes) {
    fs::create_directories(savesFolder());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  // Counts errors since the log was last cleared, so the expected numbers in a test add up over
  // its steps.
  int Errors() const {
    int n = 0;
    for (const auto& e : world.log.entries())
      n += e.level == LogLevel::Error;
    return n;
  }
};

// Quotes and non-ASCII letters make the round trip depend on correct escaping and UTF-8, and two
// notifications cover the list.
GameData Played() {
  GameData d = GameData::ProjectDefaults();
  d.playerSpeed = 0.28f;
  d.nonLoggedInId = "7d444840-9dc0-11d1-b245-5ffdce74fad2";
  d.highscore = 4321;
  d.soundOn = false;
  d.fbAutoLogin = true;
  d.continueTicket = 0;
  d.first_name = "Zoë \"Speedy\"";
  d.last_name = "Şahin";
  d.userId = "998877";
  d.accessToken = "token";
  d.profileBuilt = true;
  d.notificationsANDROID = {
      {true, 1, "Daily eggs", "Your eggs miss you", "small", "large", NotificationTimeFormat::DAYS},
      {false, 2, "Başlık", "Açıklama \"quoted\"", "s", "l", NotificationTimeFormat::MINUTES},
  };
  return d;
}

TEST_F(SaveManagerTest, FirstStartCreatesTheFoldersAndKeepsTheProjectValues) {
  auto scene = Make(true);
  EXPECT_TRUE(fs::is_directory(savesFolder()));
  EXPECT_FALSE(fs::exists(file()));
  // True although the file does not exist: with only the folder present it already answers yes, so
  // callers must not take it as proof of a save.
  EXPECT_TRUE(save->IsThereSaveFile());
  EXPECT_EQ(record, GameData::ProjectDefaults());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(SaveManagerTest, SaveThenLoadGivesBackEveryField) {
  auto scene = Make(true);
  record = Played();
  save->SaveGameData();
  // Without this reset the comparison would pass even if loading did nothing.
  record = GameData::ProjectDefaults();
  save->LoadGameData();
  EXPECT_EQ(record, Played());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(SaveManagerTest, FileIsTheRecordTextInsideTheBinaryStream) {
  auto scene = Make(true);
  record = Played();
  save->SaveGameData();
  const std::string bytes = ReadFileBytes();
  // The length is given because the bytes contain zeros, at which a plain literal would end.
  const std::string head(
      "\x00\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x01\x00\x00\x00\x00\x00\x00\x00\x06"
      "\x01\x00\x00\x00",
      22);
  ASSERT_GT(bytes.size(), 25u);
  EXPECT_EQ(bytes.substr(0, 22), head);
  const std::string text = GameDataJson::Write(Played());
  // Lengths from 128 to 16383 take exactly two length bytes. If Played() grows or shrinks out of
  // that range, the fixed offsets below no longer hold.
  ASSERT_GE(text.size(), 128u);
  ASSERT_LT(text.size(), 16384u);
  // Two bytes of length, low 7 bits first.
  EXPECT_EQ(static_cast<unsigned char>(bytes[22]), 0x80 | (text.size() & 0x7F));
  EXPECT_EQ(static_cast<unsigned char>(bytes[23]), text.size() >> 7);
  EXPECT_EQ(bytes.substr(24, text.size()), text);
  EXPECT_EQ(bytes.substr(24, 15), "{\"playerSpeed\":");
  EXPECT_EQ(bytes.size(), 24 + text.size() + 1);
  EXPECT_EQ(bytes.back(), '\x0B');
  // Saving goes through a temporary file, which must be gone once the save succeeded.
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
}

TEST_F(SaveManagerTest, FileWithoutSomeKeysLeavesThoseFieldsAsTheyWere) {
  // The file and the record are both prepared before Make, since the load happens during it.
  WriteFileBytes(NrbfString::Write(R"({"maxHealth":5,"continueTicket":1})"));
  record.highscore = 777;
  record.nonLoggedInId = "kept";
  auto scene = Make(true);
  EXPECT_EQ(record.highscore, 777);
  EXPECT_EQ(record.nonLoggedInId, "kept");
  EXPECT_EQ(record.maxHealth, 5);
  EXPECT_EQ(record.continueTicket, 1);
}

TEST_F(SaveManagerTest, UnreadableFileLogsOneErrorKeepsTheRecordAndIsReplacedAtTheNextSave) {
  // The failures lie at different depths: no bytes, no stream, a stream without JSON, JSON with a
  // value of the wrong type, and a stream cut off at 20 bytes, inside its 22-byte head.
  const std::string bad[] = {
      "",
      "plain text, not a stream",
      NrbfString::Write("not json"),
      NrbfString::Write(R"({"highscore":"many","soundOn":false})"),
      NrbfString::Write("{}").substr(0, 20),
  };
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes);
    world.log.Clear();
    WriteFileBytes(bytes);
    record = Played();
    // The scene ends with each round, before the next bad file is written, so nothing it leaves on
    // disk reaches the following case.
    auto scene = Make(true);
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(world.log.Contains(LogLevel::Error, file().string()));
    EXPECT_EQ(record, Played());

    save->SaveGameData();
    record = GameData();
    save->LoadGameData();
    EXPECT_EQ(record, Played());
    // Still the one error from the start: neither the save over the bad file nor the load after it
    // added another.
    EXPECT_EQ(Errors(), 1);
  }
}

TEST_F(SaveManagerTest, LifeCycleMomentsWriteTheFileWhileActive) {
  auto scene = Make(true);
  record.highscore = 10;
  scene->AppPause(true);
  EXPECT_TRUE(fs::exists(file()));
  // The file is removed after each step that saved, so finding it again proves that the next step
  // wrote it.
  fs::remove(file());
  scene->AppPause(false);
  scene->AppFocus(true);
  EXPECT_FALSE(fs::exists(file())) << "resuming or gaining focus does not save";
  scene->AppFocus(false);
  EXPECT_TRUE(fs::exists(file()));
  fs::remove(file());
  save->gameObject().SetActive(false);
  EXPECT_TRUE(fs::exists(file()));
  fs::remove(file());
  save->gameObject().SetActive(true);  // enabling loads: no file, nothing changes

  record.continueTicket = 0;
  scene->Quit();
  // Quitting refills the tickets to 3 before it saves, as the file read back below shows.
  EXPECT_EQ(record.continueTicket, 3);
  GameData back;
  // Set to 0 so that the 3 checked below can only come from the file.
  back.continueTicket = 0;
  std::string text;
  ASSERT_FALSE(NrbfString::Read(ReadFileBytes(), text));
  ASSERT_FALSE(GameDataJson::Apply(text, back));
  EXPECT_EQ(back.continueTicket, 3);
  EXPECT_EQ(back.highscore, 10);
}

TEST_F(SaveManagerTest, InactiveSaveNeitherReadsNorWritesButQuitStillRefillsTickets) {
  GameData onDisk = Played();
  WriteFileBytes(NrbfString::Write(GameDataJson::Write(onDisk)));
  const std::string before = ReadFileBytes();

  auto scene = Make(false);
  EXPECT_EQ(record, GameData::ProjectDefaults()) << "not loaded at enable";
  record.continueTicket = 1;
  // Differs from the 4321 on disk, so a save slipping past the inactive flag would change the
  // bytes compared below.
  record.highscore = 99999;
  scene->AppPause(true);
  scene->AppFocus(false);
  save->SaveGame();
  save->gameObject().SetActive(false);
  save->gameObject().SetActive(true);
  EXPECT_EQ(ReadFileBytes(), before);

  // Unlike SaveGame and the life-cycle moments, this explicit call reads the file even while
  // isActive is false.
  save->LoadGame();  // not gated
  EXPECT_EQ(record, onDisk);

  record.continueTicket = 0;
  scene->Quit();
  // The refill happens in memory only; the file keeps its old bytes because saving stays switched
  // off.
  EXPECT_EQ(record.continueTicket, 3);
  EXPECT_EQ(ReadFileBytes(), before);
}

TEST_F(SaveManagerTest, FailedWriteLogsAnErrorAndKeepsThePreviousSave) {
  auto scene = Make(true);
  record = Played();
  save->SaveGameData();
  const std::string before = ReadFileBytes();

  // A folder where the temporary file should go makes the write fail.
  fs::create_directory(file().string() + ".tmp");
  record.highscore = 1;
  save->SaveGameData();
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(world.log.Contains(LogLevel::Error, "Game data not saved"));
  // The new bytes go to the temporary name first, so a failure there leaves the real file
  // untouched.
  EXPECT_EQ(ReadFileBytes(), before);
  EXPECT_EQ(record.highscore, 1) << "the game goes on with the record in memory";
}

TEST_F(SaveManagerTest, FileInPlaceOfTheGameFolderIsAnErrorNotACrash) {
  // A plain file has the name the folder needs, so the folders cannot be created: one error at the
  // start and a second at the save.
  std::ofstream(gameFolder()) << "in the way";
  auto scene = Make(true);
  EXPECT_EQ(Errors(), 1);
  save->SaveGameData();
  EXPECT_EQ(Errors(), 2);
  EXPECT_EQ(record, GameData::ProjectDefaults());
}

TEST_F(SaveManagerTest, NoPersistentDataFolderIsAnError) {
  // Must come before Make, because the component already needs the path when the scene starts. The
  // start and the save log one error each.
  world.device.SetPersistentDataPath("");
  auto scene = Make(true);
  save->SaveGameData();
  EXPECT_EQ(Errors(), 2);
}

}  // namespace
}  // namespace eggfall
