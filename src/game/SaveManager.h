#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/SingletonComponent.h"

namespace eggfall {

class GameData;

/// Keeps the player record on the device between app starts: one file,
/// `<persistent data folder>/<saveFolder>/game_saves/gamedata.txt`, holding
/// the record as JSON text inside a binary remoting stream (see NrbfString and
/// GameDataJson).
///
/// While `isActive` is on, the record is read when the component is enabled
/// (at scene load, before any first frame, so make this component first) and
/// written when it is disabled, when the app loses focus or is paused, and
/// when it quits. Quitting always refills the continue tickets to 3 first.
///
/// Saves replace the file atomically: killing the game mid-save leaves the
/// previous save, and a record the load would refuse (too large, say) is
/// never written. A file that cannot be read is logged once; the record keeps
/// every value it had, and the next save first keeps a copy of that file
/// beside it ("gamedata.txt.unreadable-<UTC time>", the three newest kept)
/// so that nothing the player had is lost for good.
class SaveManager final : public SingletonComponent<SaveManager> {
 public:
  /// Scene setting: saving and loading at the life-cycle moments happen only
  /// while on.
  bool isActive = false;
  /// Scene setting: the game's folder inside the persistent data folder.
  std::string saveFolder = "game_data";
  /// The record saved and loaded; must be the game manager's record. Before
  /// the first frame it is replaced by `GameManager::Instance->gameData`.
  GameData* gameData = nullptr;

  /// Writes the record to the file, whatever `isActive` says.
  void SaveGameData();
  /// Reads the file into the record if the file exists, whatever `isActive`
  /// says.
  void LoadGameData();
  /// `SaveGameData` if `isActive` (for controls).
  void SaveGame();
  /// `LoadGameData`, not gated by `isActive` (for controls).
  void LoadGame();
  /// True if the game's folder (not the file) exists.
  bool IsThereSaveFile() const;

  /// The game's folder, the saves folder and the file, as the platform names
  /// them; empty when the device has no persistent data folder.
  std::string GameFolderPath() const;
  std::string SavesFolderPath() const;
  std::string SaveFilePath() const;

 private:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnAppFocus(bool focused) override;
  void OnAppPause(bool paused) override;
  void OnAppQuit() override;
  void OnDestroyed() override;

  /// Creates the missing folders; false (logged) when that fails.
  bool MakeFolders();
  /// Why the load would refuse these file bytes, or nothing.
  static std::optional<std::string> RefusedAtLoad(const std::string& bytes);

  /// Copies of unreadable save files kept beside the file.
  static constexpr int kUnreadableCopies = 3;
  /// The file on disk failed to load: copy it aside before replacing it.
  bool keepUnreadable_ = false;
};

}  // namespace eggfall
