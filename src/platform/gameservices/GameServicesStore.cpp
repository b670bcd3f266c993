/*
 * Holds one player's session, best scores and achievements in memory and mirrors them to a JSON
 * file. Load rebuilds the memory from the file, checking each value on its own. The setters
 * compare first, change memory second and then call Save, which serialises the whole record and
 * hands it to the background writer. Once keepOff_ is set, Save refuses until the next Load clears
 * the flag, so changes live in memory only.
 */
#include "platform/gameservices/GameServicesStore.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

namespace {
using nlohmann::json;

constexpr int kFormatVersion = 1;
// Copies of unreadable files are numbered; past this many the last is reused.
constexpr int kMaxCorruptCopies = 20;

// Checks only the length, 1 to 64 bytes; the characters are not looked at, which is why Save must
// cope with ids that are not valid UTF-8.
bool GoodId(const std::string& id) {
  return !id.empty() && id.size() <= GameServicesStore::kMaxIdLength;
}
}  // namespace

GameServicesStore::GameServicesStore(Log& log, std::string path)
    : log_(log), path_(std::move(path)) {}

// Copies whole UTF-8 sequences, so the cut never splits a character: the limit counts characters,
// and 24 two-byte letters keep all 48 bytes. Trimming comes last, so leading blanks count towards
// the limit.
std::string GameServicesStore::CleanName(const std::string& name) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size() && characters < kMaxNameLength;) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // The top bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so two bytes; 0xE2
    // >> 4 is 14, so three. A continuation byte such as 0x80 matches no case and gives 0.
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    // The length test must come before the loop, or a sequence cut off at the end of the name
    // would be read past its end.
    bool valid = length != 0 && i + length <= name.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    if (!valid) {
      ++i;  // a stray byte of a broken sequence
      continue;
    }
    // A control character is skipped without using up one of the allowed characters.
    if (!(length == 1 && (lead < 0x20 || lead == 0x7f))) {
      out.append(name, i, length);
      ++characters;
    }
    i += length;
  }
  const auto b = out.find_first_not_of(' ');
  if (b == std::string::npos)
    return "";
  return out.substr(b, out.find_last_not_of(' ') - b + 1);
}

// Waits for pending writes first, so that the file read is the latest one this store produced,
// then clears every field so nothing from before survives a reload. Each early return therefore
// leaves an empty record.
void GameServicesStore::Load() {
  writer_.Flush();
  ReportWriteErrors();
  keepOff_ = false;
  signedIn_ = false;
  playerName_.clear();
  bestScores_.clear();
  achievements_.clear();
  if (!FileSystem::FileExists(path_))
    return;
  std::string bytes;
  if (auto error = FileSystem::ReadFile(path_, bytes, kMaxFileBytes)) {
    log_.Error("Game services record " + path_ + " cannot be read (" + *error +
               "); starting with an empty record");
    // Too large or unreadable: move it aside rather than overwrite it later.
    const std::string aside = CorruptCopyPath();
    // With an error code the rename reports failure instead of throwing, and the failure can be
    // turned into keepOff_.
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
      keepOff_ = true;
      log_.Error("Game services record: " + path_ + " could not be moved aside (" + ec.message() +
                 "); it is left untouched and this session's progress is not kept");
    } else {
      log_.Warning("Game services record: the damaged file was moved to " + aside);
    }
    return;
  }
  // The false turns exceptions off: broken text gives a discarded value, tested next. Valid JSON
  // that is not an object, such as a bare array, is refused as well.
  const json doc = json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    log_.Error("Game services record " + path_ +
               " is not valid JSON; starting with an empty record");
    KeepCorruptCopy(bytes);
    return;
  }

  // Counts values of the wrong kind. A missing key is not counted and leaves its field at the
  // cleared default.
  int bad = 0;
  if (auto it = doc.find("player"); it != doc.end()) {
    if (it->is_string())
      playerName_ = CleanName(it->get<std::string>());
    else
      ++bad;
  }
  if (auto it = doc.find("signed_in"); it != doc.end()) {
    if (it->is_boolean())
      signedIn_ = it->get<bool>();
    else
      ++bad;
  }
  if (auto it = doc.find("leaderboards"); it != doc.end()) {
    if (!it->is_object()) {
      ++bad;
    } else {
      for (const auto& [id, entry] : it->items()) {
        const json* best = entry.is_object() && entry.contains("best") ? &entry["best"] : nullptr;
        // The order matters: best is null when the entry is no object or lacks the key, so it is
        // tested before it is followed. A fractional value such as 12.5 is refused, and so are
        // entries beyond kMaxEntries.
        if (!GoodId(id) || !best || !best->is_number_integer() ||
            bestScores_.size() >= kMaxEntries) {
          ++bad;
          continue;
        }
        bestScores_[id] = best->get<std::int64_t>();
      }
    }
  }
  if (auto it = doc.find("achievements"); it != doc.end()) {
    if (!it->is_object()) {
      ++bad;
    } else {
      for (const auto& [id, entry] : it->items()) {
        if (!GoodId(id) || !entry.is_object() || achievements_.size() >= kMaxEntries) {
          ++bad;
          continue;
        }
        const auto unlocked = entry.find("unlocked");
        const auto steps = entry.find("steps");
        const bool unlockedOk = unlocked == entry.end() || unlocked->is_boolean();
        // The range is checked in 64 bits because the value is narrowed to int below; the upper
        // bound fits a 32-bit int. Steps of -1 or 2.5 drop the whole entry, its unlocked flag
        // included.
        const bool stepsOk = steps == entry.end() ||
                             (steps->is_number_integer() && steps->get<std::int64_t>() >= 0 &&
                              steps->get<std::int64_t>() <= 1'000'000'000);
        if (!unlockedOk || !stepsOk) {
          ++bad;
          continue;
        }
        AchievementRecord record;
        record.unlocked = unlocked != entry.end() && unlocked->get<bool>();
        record.steps = steps != entry.end() ? static_cast<int>(steps->get<std::int64_t>()) : 0;
        achievements_[id] = record;
      }
    }
  }
  if (bad > 0) {
    log_.Error("Game services record " + path_ + " has " + std::to_string(bad) +
               " unreadable entries; they were left out, every other entry is kept");
    // Must come after the fields are filled: it ends in Save, which rewrites the file from memory.
    KeepCorruptCopy(bytes);
  }
}

// Picks the first free number: with copies 1 and 2 present it returns the name ending in 3. If all
// are taken the loop runs out and the last name is returned.
std::string GameServicesStore::CorruptCopyPath() const {
  std::string copy;
  for (int n = 1; n <= kMaxCorruptCopies; ++n) {
    copy = path_ + ".corrupt-" + std::to_string(n);
    if (!FileSystem::FileExists(copy))
      break;
  }
  return copy;
}

void GameServicesStore::KeepCorruptCopy(const std::string& bytes) {
  const std::string copy = CorruptCopyPath();
  if (auto error = FileSystem::WriteFileAtomic(copy, bytes)) {
    // Without the copy, overwriting the file would lose what it held.
    keepOff_ = true;
    log_.Error("Game services record: the damaged file could not be copied aside (" + *error +
               "); it is left untouched and this session's progress is not kept");
  } else {
    log_.Warning("Game services record: the damaged file was copied to " + copy);
    // Rewritten at once with what could be read, so the damage is met once.
    Save();
  }
}

// An empty result tells "no score yet" apart from a stored best of 0.
std::optional<std::int64_t> GameServicesStore::BestScore(const std::string& leaderboardId) const {
  auto it = bestScores_.find(leaderboardId);
  if (it == bestScores_.end())
    return std::nullopt;
  return it->second;
}

AchievementRecord GameServicesStore::Achievement(const std::string& achievementId) const {
  auto it = achievements_.find(achievementId);
  return it == achievements_.end() ? AchievementRecord{} : it->second;
}

bool GameServicesStore::SetSession(const std::string& name, bool signedIn) {
  const std::string clean = CleanName(name);
  if (clean == playerName_ && signedIn == signedIn_)
    return true;
  playerName_ = clean;
  signedIn_ = signedIn;
  return Save();
}

// With a best of 500, a score of 500 returns true without a write and 501 is stored. A full record
// refuses only new leaderboards; known ones can still rise.
bool GameServicesStore::SubmitScore(const std::string& leaderboardId, std::int64_t score) {
  if (!GoodId(leaderboardId))
    return false;
  auto it = bestScores_.find(leaderboardId);
  if (it != bestScores_.end() && it->second >= score)
    return true;
  if (it == bestScores_.end() && bestScores_.size() >= kMaxEntries)
    return false;
  bestScores_[leaderboardId] = score;
  return Save();
}

// Replaces the record as given, so fewer steps or a cleared unlock are stored too; a caller that
// wants to keep progress must merge first. An unknown id compares as locked with 0 steps, so
// setting just that adds no entry.
bool GameServicesStore::SetAchievement(const std::string& achievementId,
                                       const AchievementRecord& record) {
  if (!GoodId(achievementId))
    return false;
  const AchievementRecord now = Achievement(achievementId);
  if (now.unlocked == record.unlocked && now.steps == record.steps)
    return true;
  if (!achievements_.count(achievementId) && achievements_.size() >= kMaxEntries)
    return false;
  achievements_[achievementId] = record;
  return Save();
}

// True means the text was handed to the writer, not that it reached the disk; a failed write shows
// up only through ReportWriteErrors.
bool GameServicesStore::Save() {
  if (keepOff_)
    return false;
  json doc = json::object();
  doc["version"] = kFormatVersion;
  doc["player"] = playerName_;
  doc["signed_in"] = signedIn_;
  // Created as an object so that an empty map is written as {}; a null here would be counted as a
  // bad value by the next Load.
  json boards = json::object();
  for (const auto& [id, best] : bestScores_)
    boards[id] = {{"best", best}};
  doc["leaderboards"] = std::move(boards);
  json achievements = json::object();
  for (const auto& [id, record] : achievements_)
    achievements[id] = {{"unlocked", record.unlocked}, {"steps", record.steps}};
  doc["achievements"] = std::move(achievements);
  // By default dump throws on invalid UTF-8; the replace handler writes a substitution character
  // instead.
  const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  const auto slash = path_.find_last_of('/');
  if (slash != std::string::npos && slash > 0 &&
      !FileSystem::DirectoryExists(path_.substr(0, slash)))
    FileSystem::CreateDirectory(path_.substr(0, slash));
  writer_.Write(path_, text);
  return true;
}

void GameServicesStore::ReportWriteErrors() {
  for (const std::string& error : writer_.TakeErrors())
    log_.Error("Game services record " + error);
}

}  // namespace eggfall
