/*
 * Covers how the settings are put together and what the device reports about its surroundings.
 * Settings start from defaults, a file may replace some of them, and the environment is applied
 * last and wins. Loading gives back an error text or nothing, and a refused file must leave the
 * settings as they were. The device tests set process-wide environment variables, so they clear or
 * restore them for the tests that follow.
 */
#include "platform/storage/Settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TempDir;

std::string Write(const TempDir& dir, const std::string& text) {
  const std::string path = dir.str() + "/eggfall.conf";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the path is returned.
  std::ofstream(path) << text;
  return path;
}

TEST(SettingsTest, FileValuesOverrideDefaultsAndCommentsAreIgnored) {
  TempDir dir;
  Settings s;
  // A line is split at its first equals sign only, so the key's value keeps the others:
  // "s3cret=with=equals". Spaces around names and values are dropped, including those at the end
  // of the line.
  auto error = s.LoadFile(Write(dir,
                                "# a comment\n"
                                "\n"
                                "server_url = https://games.example:8443  \n"
                                "server_key=s3cret=with=equals\n"
                                "server_ca_file = /etc/eggfall/front-ca.pem\n"));
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(s.serverUrl, "https://games.example:8443");
  EXPECT_EQ(s.serverKey, "s3cret=with=equals");
  EXPECT_EQ(s.serverCaFile, "/etc/eggfall/front-ca.pem");
  EXPECT_EQ(Settings().serverCaFile, "");
  EXPECT_EQ(s.adBannerUnit, Settings().adBannerUnit);
}

TEST(SettingsTest, BadFilesAreRefusedWholeWithTheReason) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* reason;
  };
  // Each text begins with a valid line, so a loader that applied lines as it read them would
  // change the server address before reaching the bad one.
  const Case cases[] = {
      {"server_url = http://a\nnot a setting line\n", "eggfall.conf:2: expected key = value"},
      {"server_url = http://a\nsever_key = x\n", "unknown setting 'sever_key'"},
  };
  for (const Case& c : cases) {
    Settings s;
    auto error = s.LoadFile(Write(dir, c.text));
    ASSERT_TRUE(error) << c.text;
    EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
    EXPECT_EQ(s.serverUrl, Settings().serverUrl) << "half a file was applied";
  }
  Settings s;
  // A file that is not there is reported as an error, not taken as empty.
  EXPECT_TRUE(s.LoadFile(dir.str() + "/missing.conf"));
  // A folder reads as an empty stream; it must not pass for an empty file.
  auto folder = s.LoadFile(dir.str());
  ASSERT_TRUE(folder);
  EXPECT_NE(folder->find("is a folder"), std::string::npos) << *folder;
}

TEST(SettingsTest, EnvironmentWinsOverTheFile) {
  TempDir dir;
  Settings s;
  ASSERT_FALSE(s.LoadFile(Write(dir, "server_url = http://file\n")));
  setenv("EGGFALL_SERVER_URL", "http://env", 1);
  setenv("EGGFALL_AD_BANNER_UNIT", "banner-from-env", 1);
  // Has to come after LoadFile, as the later of the two replaces what the earlier one set.
  s.ApplyEnvironment();
  // Cleared before the checks, so a failure cannot leave the variables set for other tests.
  unsetenv("EGGFALL_SERVER_URL");
  unsetenv("EGGFALL_AD_BANNER_UNIT");
  EXPECT_EQ(s.serverUrl, "http://env");
  EXPECT_EQ(s.adBannerUnit, "banner-from-env");
}

TEST(SettingsTest, AMissingKeyIsAnErrorThatNeverShowsAKey) {
  Log log;
  log.SetEcho(false);
  log.SetCapture(true);
  Settings s;
  s.Report(log);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "No game server key is set"));
  log.Clear();
  s.serverKey = "do-not-print-me";
  s.Report(log);
  // With a key set the report writes nothing at all, so the key cannot appear in the log.
  EXPECT_TRUE(log.entries().empty());
}

TEST(SystemDeviceTest, DataFolderAndLanguageComeFromTheEnvironment) {
  setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(SystemDevice::DefaultDataPath(), "/tmp/xdg-test/eggfall");
  unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string savedHome = home ? home : "";
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(SystemDevice::DefaultDataPath(), "/home/player/.local/share/eggfall");
  setenv("HOME", savedHome.c_str(), 1);

  // Only the language part matters, and the plain "C" locale and an empty value both fall back to
  // English.
  const std::pair<const char*, const char*> locales[] = {
      {"tr_TR.UTF-8", "Turkish"}, {"en_GB.UTF-8", "English"}, {"C", "English"}, {"", "English"}};
  // These two take precedence over LANG and would hide the values set in the loop.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  for (const auto& [lang, expected] : locales) {
    setenv("LANG", lang, 1);
    EXPECT_EQ(SystemDevice::LanguageFromEnvironment(), expected) << lang;
  }
  // Both are set to different languages to show that LC_ALL wins.
  setenv("LC_ALL", "tr_TR", 1);
  setenv("LANG", "en_US", 1);
  EXPECT_EQ(SystemDevice::LanguageFromEnvironment(), "Turkish");
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace eggfall

namespace eggfall {
namespace {

// Values set by a test replace the real ones, and actions such as vibrating or opening a page are
// only recorded, so a test can check them afterwards.
TEST(SystemDeviceTest, TestsCanSetEveryDeviceFact) {
  Log log;
  log.SetEcho(false);
  log.SetCapture(true);
  SystemDevice d(log);
  d.SetPlatform(RuntimePlatform::Android);
  d.SetScreenSize({1080, 2160});
  d.SetInternetReachability(NetworkReachability::NotReachable);
  d.SetSystemLanguage("Turkish");
  d.SetPersistentDataPath("/tmp/eggfall-data");
  d.SetLocalNow(LocalDateTime{2026, 12, 22, 14, 5, 9, 7});
  EXPECT_EQ(d.platform(), RuntimePlatform::Android);
  EXPECT_EQ(d.screenSize(), (Vector2{1080, 2160}));
  EXPECT_EQ(d.internetReachability(), NetworkReachability::NotReachable);
  EXPECT_EQ(d.systemLanguage(), "Turkish");
  EXPECT_EQ(d.persistentDataPath(), "/tmp/eggfall-data");
  EXPECT_EQ(d.localNow().millisecond, 7);
  EXPECT_EQ(d.localNow().hour, 14);
  // An empty value goes back to the real clock, so only a lower bound for the year can be checked.
  d.SetLocalNow(std::nullopt);
  EXPECT_GE(d.localNow().year, 2024);

  d.Vibrate();
  d.OpenUrl("https://eggfall.example/privacy");  // not opened for real in tests
  EXPECT_EQ(d.vibrations(), 1);
  EXPECT_EQ(d.openedUrls(), (std::vector<std::string>{"https://eggfall.example/privacy"}));
  EXPECT_TRUE(log.Contains("Vibrate"));
  EXPECT_FALSE(d.quitRequested());
  // Quitting only raises a flag here; the process goes on, and the next line can read it.
  d.Quit();
  EXPECT_TRUE(d.quitRequested());
}

}  // namespace
}  // namespace eggfall
