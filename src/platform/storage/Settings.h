#pragma once

#include <map>
#include <optional>
#include <string>

namespace eggfall {

class Log;

/// The build values that outside consoles and the studio issue: the game
/// server's address and shared key, ad units, game-services ids, share
/// links. Defaults live here and nowhere else; a settings file (see
/// config/eggfall.conf.example) and then the environment override them.
///
/// File format: one "key = value" a line; blank lines and lines starting
/// with '#' are ignored. Environment: EGGFALL_SERVER_URL and
/// EGGFALL_SERVER_KEY, and for any key EGGFALL_<KEY IN UPPER CASE>.
class Settings {
 public:
  /// Base address of the game server (scheme and host, optional port).
  std::string serverUrl = "http://127.0.0.1:8765";
  /// The key shared with the game server (`gameIdOnServer`). A secret: no
  /// default, never logged.
  std::string serverKey;
  /// A PEM file of the certificate authorities the game trusts for its web
  /// requests instead of the system's: a game server behind a front whose
  /// certificate a private CA signed. Empty: the system's CAs.
  std::string serverCaFile;
  std::string adRewardedUnit = "eggfall-rewarded";
  std::string adInterstitialUnit = "eggfall-interstitial";
  std::string adBannerUnit = "eggfall-banner";
  /// The device that gets test ads: 32 upper-case hexadecimal characters.
  std::string adTestDeviceId = "3F1C9A0E57B24D86A1E0C4B7D9F26A53";
  std::string gamesLeaderboardHighScore = "CgkI_eggfall_high";
  std::string gamesAchievementOrdinaryEgg = "CgkI_eggfall_ach1";
  std::string gamesAchievementNonordinaryEgg = "CgkI_eggfall_ach2";
  std::string gamesAchievementPinkyEgg = "CgkI_eggfall_ach3";
  std::string gamesAchievementPurpyEgg = "CgkI_eggfall_ach4";
  std::string gamesAchievementGoldyEgg = "CgkI_eggfall_ach5";
  std::string gamesAchievementMotherOfEggs = "CgkI_eggfall_ach6";
  std::string shareContentUrl = "https://eggfall.example/play";
  std::string sharePictureUrl = "https://eggfall.example/eggfall.jpg";
  /// The title and description a shared link shows under its picture.
  std::string shareTitle = "Eggfall";
  std::string shareDescription = "Catch the falling eggs, dodge the bombs and beat my best score!";
  std::string socialAppId = "eggfall-local";
  /// Where the game's pictures, sounds and shaders are.
  std::string assetsDir;

  Settings();

  /// The installed assets beside the running binary (../share/eggfall from
  /// its bin/) when they are there, else the source tree's.
  static std::string DefaultAssetsDir();

  /// Reads a settings file over the current values. On failure returns the
  /// reason (unreadable file, a line without '=', an unknown key) and leaves
  /// the values as they were.
  std::optional<std::string> LoadFile(const std::string& path);
  /// Applies the EGGFALL_* environment variables.
  void ApplyEnvironment();
  /// Sets one key as the file would; false for an unknown key.
  bool Set(const std::string& key, const std::string& value);
  /// Start-up warnings: a missing server key, or a CA file that cannot be
  /// read, is logged as an error.
  void Report(Log& log) const;

  /// Every key the file may hold, in documentation order.
  static const std::map<std::string, std::string Settings::*>& Keys();
};

}  // namespace eggfall
