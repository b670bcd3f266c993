#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/protocol/TimeUnit.h"

namespace eggfall {

// Reading of the game server's answers, with the rules the game relies on:
// - a member read as text gives a JSON string's characters, or the characters
//   of a number or of true/false exactly as they stand in the answer
//   ("1.50" stays "1.50"); an absent member (or an object or array) reads as
//   empty text, null as "null";
// - a member read as an integer is a 32-bit decimal from its text, surrounding
//   blanks allowed;
// - a boolean is true or false in any letter case, surrounding blanks allowed;
// - a time unit is its exact name or its number as decimal text;
// - an absent list counts as a list of no elements.

// Parses an answer body. nullopt when it is empty or not JSON. Fractional and
// exponent numbers are kept as their source text (JSON strings in the tree),
// so that reading them as text gives back what the server wrote.
std::optional<nlohmann::json> ParseAnswer(std::string_view body);

// The member `key` of `node`, or null when `node` is not an object or lacks it.
const nlohmann::json& MemberOf(const nlohmann::json& node, std::string_view key);

std::string TextOf(const nlohmann::json& value);
std::string ReadText(const nlohmann::json& node, std::string_view key);
std::optional<std::int32_t> ReadInteger(const nlohmann::json& node, std::string_view key);
std::optional<bool> ReadBoolean(const nlohmann::json& node, std::string_view key);
// A numeric unit outside 0..6 is returned as it is; see IsKnownTimeUnit.
std::optional<TimeUnit> ReadTimeUnit(const nlohmann::json& node, std::string_view key);
// The elements of the array `key`; empty when absent or not an array.
std::vector<nlohmann::json> ReadList(const nlohmann::json& node, std::string_view key);

// One leaderboard line, every member as text.
struct LeaderboardRow {
  std::string id;
  std::string firstName;
  std::string score;
  std::string ordering;
};

// The login answer's "result" "score"; nullopt when the body gives none.
std::optional<std::int32_t> ReadLoginScore(std::string_view body);

// The rows of a leaderboard page answer, in answer order. Empty for a body
// that is not JSON or has no "result".
std::vector<LeaderboardRow> ReadLeaderboardPage(std::string_view body);

// The own line: nullopt for a body that is not JSON; a row of empty texts when
// "result" is absent.
std::optional<LeaderboardRow> ReadOwnLine(std::string_view body);

struct NotificationEntry {
  std::int32_t id = 0;
  std::string titleEn;
  std::string descEn;
  std::string titleTr;
  std::string descTr;
  TimeUnit timeFormat = TimeUnit::MILISECONDS;
  std::int32_t time = 0;
  std::string smallIcon;
  std::string largeIcon;
  bool isDeletable = false;
};

// The notification list in answer order, up to (not including) the first
// element with an unreadable "id", "time_format", "time" or "isDeletable";
// `complete` is false when reading stopped there.
struct NotificationList {
  std::vector<NotificationEntry> entries;
  bool complete = true;
};
NotificationList ReadNotificationList(std::string_view body);

}  // namespace eggfall
