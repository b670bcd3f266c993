/*
 * Moves the player record between memory and its save file. Life-cycle callbacks and the control
 * actions all end in SaveGameData or LoadGameData, which first have MakeFolders prepare the
 * directories. Saving turns the record into JSON, frames it as a string stream, test-reads the
 * result and only then touches the disk; loading undoes the two layers in reverse. The two
 * directions share keepUnreadable_: a failed load sets it, and the next save must then copy the
 * old file aside before replacing it.
 */
#include "game/SaveManager.h"

#include <optional>
#include <string>

#include "game/GameData.h"
#include "game/GameDataJson.h"
#include "game/GameManager.h"
#include "game/NrbfString.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

void SaveManager::OnCreate() {
  ClaimInstance();
}

// The load in OnEnable has already run by now and is not repeated here. Values read into a
// different record stay in that one, and if none was set at enable time, nothing was loaded.
void SaveManager::OnFirstFrame() {
  if (GameManager::Instance && GameManager::Instance->gameData)
    gameData = GameManager::Instance->gameData;
}

void SaveManager::OnEnable() {
  if (isActive)
    LoadGameData();
}

void SaveManager::OnDisable() {
  if (isActive)
    SaveGameData();
}

// Mobile systems may kill an app in the background without a quit callback, so losing focus or
// pausing may be the last chance to save.
void SaveManager::OnAppFocus(bool focused) {
  if (!focused && isActive)
    SaveGameData();
}

void SaveManager::OnAppPause(bool paused) {
  if (paused && isActive)
    SaveGameData();
}

void SaveManager::OnAppQuit() {
  // Every start begins with full tickets, whether or not saving is on.
  GameData* record = GameManager::Instance && GameManager::Instance->gameData
                         ? GameManager::Instance->gameData
                         : gameData;
  if (record)
    record->continueTicket = 3;
  if (isActive)
    SaveGameData();
}

void SaveManager::OnDestroyed() {
  ReleaseInstance();
}

// An empty result passes on through SavesFolderPath and SaveFilePath, so no path is built without
// a base folder.
std::string SaveManager::GameFolderPath() const {
  std::string base = services().device ? services().device->persistentDataPath() : std::string();
  if (base.empty())
    return {};
  return FileSystem::Join(base, saveFolder);
}

std::string SaveManager::SavesFolderPath() const {
  std::string game = GameFolderPath();
  return game.empty() ? std::string() : FileSystem::Join(game, "game_saves");
}

std::string SaveManager::SaveFilePath() const {
  std::string saves = SavesFolderPath();
  return saves.empty() ? std::string() : FileSystem::Join(saves, "gamedata.txt");
}

bool SaveManager::IsThereSaveFile() const {
  std::string game = GameFolderPath();
  return !game.empty() && FileSystem::DirectoryExists(game);
}

// Goes from the outer folder to the inner one. Once this returns true, SaveFilePath is not empty.
bool SaveManager::MakeFolders() {
  if (GameFolderPath().empty()) {
    log().Error("Game data cannot be kept: the device has no persistent data folder");
    return false;
  }
  if (!IsThereSaveFile()) {
    if (auto error = FileSystem::CreateDirectory(GameFolderPath())) {
      log().Error("Game data folder missing, " + *error);
      return false;
    }
  }
  if (!FileSystem::DirectoryExists(SavesFolderPath())) {
    if (auto error = FileSystem::CreateDirectory(SavesFolderPath())) {
      log().Error("Game data folder missing, " + *error);
      return false;
    }
  }
  return true;
}

void SaveManager::SaveGameData() {
  if (!gameData) {
    log().Error("Game data not saved: no player record is set");
    return;
  }
  if (!MakeFolders())
    return;
  const std::string path = SaveFilePath();
  std::string bytes = NrbfString::Write(GameDataJson::Write(*gameData));
  // Checked before the copy-aside step, so a refused record leaves both the file and
  // keepUnreadable_ as they were.
  if (auto error = RefusedAtLoad(bytes)) {
    log().Error("Game data not saved, " + *error + "; the previous save is kept");
    return;
  }
  if (keepUnreadable_) {
    // With the file gone there is nothing left to preserve, so the flag is dropped and the save
    // goes on.
    if (!FileSystem::FileExists(path)) {
      keepUnreadable_ = false;
    } else {
      std::string keptAt;
      // On failure the flag stays set, so the next save tries the copy again instead of
      // overwriting the only one.
      if (auto error = FileSystem::KeepCopyBeside(path, "unreadable", kUnreadableCopies, keptAt)) {
        log().Error("Game data not saved: the unreadable save file could not be kept (" + *error +
                    "); it stays in place");
        return;
      }
      // Cleared once the copy exists, even if the write below fails; a later save then makes no
      // second copy.
      keepUnreadable_ = false;
      log().Warning("The unreadable save file was kept at " + keptAt + " before being replaced");
    }
  }
  if (auto error = FileSystem::WriteFileAtomic(path, bytes)) {
    log().Error("Game data not saved, " + *error + "; the previous save is kept");
    return;
  }
  log().Info("Game data saved to " + path);
}

void SaveManager::LoadGameData() {
  if (!gameData) {
    log().Error("Game data not loaded: no player record is set");
    return;
  }
  if (!MakeFolders())
    return;
  const std::string path = SaveFilePath();
  if (!FileSystem::FileExists(path))
    return;  // first start: the project's values stand

  std::string bytes;
  if (auto error = FileSystem::ReadFile(path, bytes)) {
    keepUnreadable_ = true;
    log().Error("Game data not loaded, " + *error +
                "; keeping the current values, the next save keeps a copy of the file and "
                "replaces it");
    return;
  }
  std::string text;
  if (auto error = NrbfString::Read(bytes, text)) {
    keepUnreadable_ = true;
    log().Error("Game data not loaded from " + path + ": " + *error +
                "; keeping the current values, the next save keeps a copy of the file and "
                "replaces it");
    return;
  }
  // Apply changes either all present fields or none, so a failure here leaves no half-loaded
  // record.
  if (auto error = GameDataJson::Apply(text, *gameData)) {
    keepUnreadable_ = true;
    log().Error("Game data not loaded from " + path + ": " + *error +
                "; keeping the current values, the next save keeps a copy of the file and "
                "replaces it");
    return;
  }
  // Clears what an earlier failed load may have set, since the file now reads.
  keepUnreadable_ = false;
  log().Info("Game data loaded from " + path);
}

std::optional<std::string> SaveManager::RefusedAtLoad(const std::string& bytes) {
  // Whatever the load would refuse would be lost at the next start, so it
  // is never written: the same size limit, the same two readers.
  if (bytes.size() > FileSystem::kMaxReadBytes)
    return "the record is " + std::to_string(bytes.size()) + " bytes, more than the " +
           std::to_string(FileSystem::kMaxReadBytes) + " a save file may hold";
  std::string text;
  if (auto error = NrbfString::Read(bytes, text))
    return "the record would not read back: " + *error;
  // A throwaway record takes the trial load, so the live one is not changed by the check.
  GameData probe;
  if (auto error = GameDataJson::Apply(text, probe))
    return "the record would not read back: " + *error;
  return std::nullopt;
}

void SaveManager::SaveGame() {
  if (isActive)
    SaveGameData();
}

void SaveManager::LoadGame() {
  LoadGameData();
}

}  // namespace eggfall
