/*
 * Keeps the highest unacknowledged score of each player in a list, oldest entry first, and mirrors
 * it to a JSON file. The constructor loads the file, Owe adds or raises an entry and Settle
 * removes one; both rewrite the whole file, and only when the list changed. With an empty path the
 * list lives in memory alone. Read and write failures are logged and not reported to the caller.
 */
#include "server/OwedScores.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

OwedScores::OwedScores(std::string path, Log* log) : path_(std::move(path)), log_(log) {
  if (path_.empty() || !FileSystem::FileExists(path_))
    return;
  std::string text;
  if (auto failed = FileSystem::ReadFile(path_, text, kMaxFileBytes)) {
    if (log_)
      log_->Warning("<Server> The owed scores file could not be read (" + *failed +
                    "); it is replaced at the next upload");
    return;
  }
  // With exceptions off, malformed text parses to a discarded value, which is no object and so
  // ends in the damaged-file branch below.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const nlohmann::json* list = doc.is_object() && doc.contains("owed") ? &doc["owed"] : nullptr;
  if (!list || !list->is_array()) {
    if (log_)
      log_->Warning("<Server> The owed scores file is damaged; it is replaced at the next upload");
    return;
  }
  // A bad item is skipped on its own and the rest still load.
  for (const nlohmann::json& item : *list) {
    if (!item.is_object() || !item.contains("userId") || !item.contains("score"))
      continue;
    const nlohmann::json& id = item["userId"];
    const nlohmann::json& score = item["score"];
    if (!id.is_string() || !score.is_number_integer())
      continue;
    // Read as 64 bits so that 2147483648 is refused by the range check instead of being narrowed
    // to a wrong score.
    const auto value = score.get<std::int64_t>();
    const auto& text = id.get_ref<const std::string&>();
    if (text.empty() || text.size() > kMaxUserIdBytes || value < INT32_MIN || value > INT32_MAX)
      continue;
    // For a repeated id the first item wins, and items past the limit are ignored.
    if (entries_.size() < kMaxEntries && !Find(text))
      entries_.push_back({text, static_cast<std::int32_t>(value)});
  }
}

std::optional<std::int32_t> OwedScores::Find(const std::string& userId) const {
  for (const Entry& e : entries_)
    if (e.userId == userId)
      return e.score;
  return std::nullopt;
}

void OwedScores::Owe(const std::string& userId, std::int32_t score) {
  if (userId.empty() || userId.size() > kMaxUserIdBytes)
    return;
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.userId == userId; });
  if (it != entries_.end()) {
    // With 50 owed, 40 changes nothing and writes nothing, while 70 replaces it. A raised entry
    // keeps its place, so its age counts from when it was first owed.
    if (it->score >= score)
      return;
    it->score = score;
  } else {
    if (entries_.size() >= kMaxEntries)
      entries_.erase(entries_.begin());
    entries_.push_back({userId, score});
  }
  Write();
}

// With 70 owed, an answer for 50 leaves the entry and one for 70 or more removes it, so a late
// answer to a lower upload cannot clear a higher score.
void OwedScores::Settle(const std::string& userId, std::int32_t score) {
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const Entry& e) { return e.userId == userId && e.score <= score; });
  if (entries_.size() != before)
    Write();
}

void OwedScores::Write() {
  if (path_.empty())
    return;
  nlohmann::json list = nlohmann::json::array();
  for (const Entry& e : entries_)
    list.push_back({{"userId", e.userId}, {"score", e.score}});
  const std::string text = nlohmann::json{{"owed", list}}.dump() + "\n";
  // After a failed write the entries stay in memory, and the next change tries the full list
  // again.
  if (auto failed = FileSystem::WriteFileAtomic(path_, text); failed && log_)
    log_->Error("<Server> The owed scores could not be kept in the data folder (" + *failed +
                "); a score the server did not take may be lost if the game stops now");
}

}  // namespace eggfall
