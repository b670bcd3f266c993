#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace eggfall {

// The two scripts of the game server. Their paths are fixed: the game appends
// them to its configured base address.
enum class Script { Services, Notifications };

inline constexpr std::string_view kServicesScriptPath = "/tavolin/gameservices2.php";
inline constexpr std::string_view kNotificationsScriptPath =
    "/tavolin/gameNotificationsAndroid.php";

// The seven requests the game sends.
enum class Action {
  Login,
  UpdateScore,
  GetAllScores,
  GetPersonalScore,
  GetNotifications,
  NotificationSent,
  NotificationClicked,
  // Board reads beside the seven, on the services script and signed the same
  // way; a game that never sends them, or a server that never answers them,
  // works as before.
  GetScoresAround,
  GetFriendsScores,
};

// How a value travels and how the server bounds it. Integers are 32-bit signed
// decimal text; user ids, names and time texts are free UTF-8 text.
// An id list is user ids joined by ",", bounded in bytes and in count.
enum class ValueKind { UserId, Name, Integer, TimeText, IdList };

// One query key after "apiKey", in the order the URL and the signed text use.
struct Field {
  std::string_view key;
  ValueKind kind;
};

struct ActionLayout {
  Action action;
  std::string_view name;  // the "action" value and the second part of the signed text
  Script script;
  std::span<const Field> fields;  // further keys in URL and signing order
};

inline constexpr std::string_view kActionKey = "action";
inline constexpr std::string_view kApiKeyKey = "apiKey";
inline constexpr std::string_view kUserIdKey = "userId";
inline constexpr std::string_view kFirstNameKey = "first_name";
inline constexpr std::string_view kLastNameKey = "last_name";
inline constexpr std::string_view kScoreKey = "score";
inline constexpr std::string_view kStartKey = "start";
inline constexpr std::string_view kLimitKey = "limit";
// The notifications script spells its user and notification keys differently
// from the services script; both spellings are part of the wire format.
inline constexpr std::string_view kNotificationUserIdKey = "user_Id";
inline constexpr std::string_view kNotificationIdKey = "notification_Id";
inline constexpr std::string_view kTimeKey = "time";
inline constexpr std::string_view kBoardKey = "board";
inline constexpr std::string_view kRangeKey = "range";
inline constexpr std::string_view kFriendsKey = "friends";

// The description of one action. Never fails: every enumerator has one.
const ActionLayout& LayoutOf(Action action);

// All seven actions, in the order of the enumeration.
std::span<const ActionLayout> AllActions();

// The board reads that come after the seven.
std::span<const ActionLayout> BoardActions();

// The action of `script` named `name` (exact, case-sensitive), or nullptr.
// Only the seven: a server answers the board reads by asking FindBoardAction.
const ActionLayout* FindAction(Script script, std::string_view name);

// The board read named `name`, or nullptr.
const ActionLayout* FindBoardAction(std::string_view name);

std::string_view ScriptPath(Script script);

// The script served at `path` (exact match), if any.
std::optional<Script> FindScript(std::string_view path);

// The fixed start of a request up to the signature, for example
// "/tavolin/gameservices2.php?action=login&apiKey=".
std::string PathPrefix(Action action);

// "&" key "=", the fragment that precedes a value in the query.
std::string KeyFragment(std::string_view key);

}  // namespace eggfall
