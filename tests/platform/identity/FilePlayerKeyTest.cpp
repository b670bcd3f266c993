/*
 * Checks what FilePlayerKey::Open makes of the key file it finds, using real files in temporary
 * folders. A missing file leads to a new key, a good one gives the same key again, and a damaged
 * one is set aside and replaced. Keys are compared by public key and signature, while the file's
 * mode and the captured log show what Open did on the way. Each case therefore prepares the file
 * first, opens it, and only then looks at the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/identity/FilePlayerKey.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

int ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // st_mode also holds the file's type, so the mask keeps just the permission bits; without it no
  // regular file would compare equal to 0600.
  return static_cast<int>(info.st_mode & 0777);
}

std::vector<std::string> KeptAside(const test::TempDir& dir) {
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().starts_with("player.key.damaged-"))
      kept.push_back(entry.path().string());
  return kept;
}

// The key a device keeps: made once, readable by its user alone, the same
// after every start, and never silently replaced.
TEST(FilePlayerKey, IsMadeOnceKeptPrivateAndTheSameAtEveryStart) {
  test::TempDir dir;
  const std::string path = dir.str() + "/player.key";
  Log log;
  log.SetEcho(false);
  log.SetCapture(true);
  auto made = FilePlayerKey::Open(path, log);
  ASSERT_TRUE(made);
  // Hex takes two digits a byte, so this is a 32-byte public key, and the 128 digits below are a
  // 64-byte signature.
  EXPECT_EQ(made->publicKeyHex().size(), 64u);
  EXPECT_EQ(ModeOf(path), 0600);
  const std::string signature = made->SignHex("a message");
  EXPECT_EQ(signature.size(), 128u);
  EXPECT_NE(made->SignHex("another message"), signature);

  auto again = FilePlayerKey::Open(path, log);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->publicKeyHex(), made->publicKeyHex());
  EXPECT_EQ(again->SignHex("a message"), signature) << "the same key signs alike";
  EXPECT_TRUE(KeptAside(dir).empty());

  // Opened up by someone: tightened, and said.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  auto loose = FilePlayerKey::Open(path, log);
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->publicKeyHex(), made->publicKeyHex());
  EXPECT_EQ(ModeOf(path), 0600);
  // The first two opens found 0600 and said nothing, so the one entry comes from the loosened
  // file.
  EXPECT_EQ(log.Count("could be read by others"), 1);
}

// A first start: the data folder is made with the key, which is kept.
TEST(FilePlayerKey, IsKeptOnAFirstStartBeforeTheDataFolderExists) {
  test::TempDir dir;
  const std::string path = dir.str() + "/eggfall/player.key";
  Log log;
  log.SetEcho(false);
  log.SetCapture(true);
  auto made = FilePlayerKey::Open(path, log);
  ASSERT_TRUE(made) << "no key on a first start";
  EXPECT_FALSE(log.Contains(LogLevel::Error, "player key"));
  EXPECT_EQ(ModeOf(path), 0600);
  auto again = FilePlayerKey::Open(path, log);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->publicKeyHex(), made->publicKeyHex());
}

TEST(FilePlayerKey, ADamagedFileIsKeptAsideAndANewKeyMadeWithAWord) {
  // The four damages are an empty file, text that is not hex, valid hex that is too short, and hex
  // digits that run on too long.
  const std::string damages[] = {"", "not hex at all\n", "abcd\n", std::string(300, 'a')};
  for (const std::string& damage : damages) {
    test::TempDir dir;
    const std::string path = dir.str() + "/player.key";
    Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    log.SetCapture(true);
    // Only the public key's text is kept here; the file is then overwritten, so the next Open has
    // nothing to recover the old key from.
    const std::string before = FilePlayerKey::Open(path, log)->publicKeyHex();
    { std::ofstream(path, std::ios::trunc) << damage; }
    auto replaced = FilePlayerKey::Open(path, log);
    ASSERT_TRUE(replaced) << damage;
    EXPECT_NE(replaced->publicKeyHex(), before);
    const auto kept = KeptAside(dir);
    ASSERT_EQ(kept.size(), 1u) << damage;
    std::ifstream in(kept[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damage);
    EXPECT_EQ(log.Count("is unreadable"), 1) << damage;
    EXPECT_EQ(ModeOf(path), 0600);
  }
}

}  // namespace
}  // namespace eggfall
