/*
 * Holds the game's settings as string members reached by name through one table of keys. The
 * settings file, single assignments and the environment all use that table, so a key added there
 * is open to all three. Each source overwrites the values before it, so the file has to be loaded
 * first for the environment to win, and the report belongs after both because it checks the values
 * as they then stand.
 */
#include "platform/storage/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"

namespace eggfall {

namespace {
std::string Trim(const std::string& s) {
  // The carriage return is included because getline leaves it at the end of lines from a file with
  // Windows line endings.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos)
    return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}
}  // namespace

std::string Settings::DefaultAssetsDir() {
  // An installed game finds its assets beside its own binary (bin/ and
  // share/eggfall/ under one prefix, wherever the prefix was moved); a game
  // run from its build folder uses the source tree's.
  std::error_code ec;
  // This link is Linux's name for the running binary; where it cannot be read, the build's default
  // folder is used.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path installed =
        (self.parent_path() / EGGFALL_INSTALLED_ASSETS_DIR).lexically_normal();
    // Looking for the sprites folder inside keeps an unrelated or empty folder of the same name
    // from being chosen.
    if (std::filesystem::is_directory(installed / "sprites", ec))
      return installed.string();
  }
  return EGGFALL_DEFAULT_ASSETS_DIR;
}

Settings::Settings() : assetsDir(DefaultAssetsDir()) {}

const std::map<std::string, std::string Settings::*>& Settings::Keys() {
  // The table holds pointers to members, not to values, so one shared copy serves every Settings
  // object, including the staged one in LoadFile.
  static const std::map<std::string, std::string Settings::*> keys = {
      {"server_url", &Settings::serverUrl},
      {"server_key", &Settings::serverKey},
      {"server_ca_file", &Settings::serverCaFile},
      {"ad_rewarded_unit", &Settings::adRewardedUnit},
      {"ad_interstitial_unit", &Settings::adInterstitialUnit},
      {"ad_banner_unit", &Settings::adBannerUnit},
      {"ad_test_device_id", &Settings::adTestDeviceId},
      {"games_leaderboard_high_score", &Settings::gamesLeaderboardHighScore},
      {"games_achievement_ordinary_egg", &Settings::gamesAchievementOrdinaryEgg},
      {"games_achievement_nonordinary_egg", &Settings::gamesAchievementNonordinaryEgg},
      {"games_achievement_pinky_egg", &Settings::gamesAchievementPinkyEgg},
      {"games_achievement_purpy_egg", &Settings::gamesAchievementPurpyEgg},
      {"games_achievement_goldy_egg", &Settings::gamesAchievementGoldyEgg},
      {"games_achievement_mother_of_eggs", &Settings::gamesAchievementMotherOfEggs},
      {"share_content_url", &Settings::shareContentUrl},
      {"share_picture_url", &Settings::sharePictureUrl},
      {"share_title", &Settings::shareTitle},
      {"share_description", &Settings::shareDescription},
      {"social_app_id", &Settings::socialAppId},
      {"assets_dir", &Settings::assetsDir},
  };
  return keys;
}

bool Settings::Set(const std::string& key, const std::string& value) {
  auto it = Keys().find(key);
  if (it == Keys().end())
    return false;
  this->*(it->second) = value;
  return true;
}

std::optional<std::string> Settings::LoadFile(const std::string& path) {
  // A folder opens as a stream that reads nothing, which would pass for an
  // empty settings file.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    return "settings file " + path + " is a folder";
  std::ifstream in(path);
  if (!in)
    return "cannot read settings file " + path;
  // Starts from the current values, so keys the file leaves out keep theirs. An error on a later
  // line returns before the copy back, and none of the file takes effect.
  Settings staged = *this;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines are counted too, so the number in a message matches the one an
    // editor shows.
    ++number;
    const std::string t = Trim(line);
    // A '#' starts a comment only at the front of a line; "key = a # b" stores "a # b".
    if (t.empty() || t[0] == '#')
      continue;
    // Only the first '=' separates, so "key = a=b" stores "a=b".
    const auto eq = t.find('=');
    if (eq == std::string::npos)
      return path + ":" + std::to_string(number) + ": expected key = value";
    const std::string key = Trim(t.substr(0, eq));
    // Nothing after the '=' is accepted and empties the setting; when a key is repeated, its last
    // line wins.
    if (!staged.Set(key, Trim(t.substr(eq + 1))))
      return path + ":" + std::to_string(number) + ": unknown setting '" + key + "'";
  }
  *this = staged;
  return std::nullopt;
}

void Settings::ApplyEnvironment() {
  for (const auto& [key, member] : Keys()) {
    std::string name = "EGGFALL_" + key;
    // toupper is undefined for negative values, which a plain char may hold, so each character
    // passes through unsigned char.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // A variable that is set but empty still overrides the value; only an unset one leaves it
    // alone.
    if (const char* v = std::getenv(name.c_str()))
      this->*member = v;
  }
}

void Settings::Report(Log& log) const {
  if (serverKey.empty())
    log.Error(
        "No game server key is set (server_key in the settings file or EGGFALL_SERVER_KEY); "
        "requests to the game server will be refused");
  if (!serverCaFile.empty() && !std::ifstream(serverCaFile).good())
    log.Error("The CA file '" + serverCaFile +
              "' (server_ca_file) cannot be read; no certificate will be trusted");
}

}  // namespace eggfall
