/*
 * Keeps the wire layout of the requests in constant tables and answers lookups on them. A layout
 * ties an action to its name, its script and its ordered keys. LayoutOf goes from enumerator to
 * row by position, while the Find functions go from received text to a row or script by exact
 * comparison. PathPrefix joins the script path, the action name and the apiKey fragment into the
 * start of a URL. Layouts are handed out as references, pointers or spans into the tables, which
 * last as long as the program.
 */
#include "server/protocol/Actions.h"

#include <array>

namespace eggfall {
namespace {

constexpr std::array<Field, 3> kLoginFields{{{kUserIdKey, ValueKind::UserId},
                                             {kFirstNameKey, ValueKind::Name},
                                             {kLastNameKey, ValueKind::Name}}};
constexpr std::array<Field, 2> kUpdateScoreFields{
    {{kUserIdKey, ValueKind::UserId}, {kScoreKey, ValueKind::Integer}}};
constexpr std::array<Field, 2> kGetAllScoresFields{
    {{kStartKey, ValueKind::Integer}, {kLimitKey, ValueKind::Integer}}};
constexpr std::array<Field, 1> kGetPersonalScoreFields{{{kUserIdKey, ValueKind::UserId}}};
constexpr std::array<Field, 1> kGetNotificationsFields{{{kTimeKey, ValueKind::TimeText}}};
// Shared by notificationSent and notificationClicked, whose requests differ only in the action
// name.
constexpr std::array<Field, 3> kReportFields{{{kNotificationUserIdKey, ValueKind::UserId},
                                              {kNotificationIdKey, ValueKind::Integer},
                                              {kTimeKey, ValueKind::TimeText}}};

// Row order must follow the enumeration, because LayoutOf uses the enumerator's value as the
// index: Login is 0 and NotificationClicked is 6. A swapped pair would give both requests the
// wrong layout.
const std::array<ActionLayout, 7> kActions{{
    {Action::Login, "login", Script::Services, kLoginFields},
    {Action::UpdateScore, "updateScore", Script::Services, kUpdateScoreFields},
    {Action::GetAllScores, "getAllScores", Script::Services, kGetAllScoresFields},
    {Action::GetPersonalScore, "getPersonalScore", Script::Services, kGetPersonalScoreFields},
    {Action::GetNotifications, "getNotifications", Script::Notifications, kGetNotificationsFields},
    {Action::NotificationSent, "notificationSent", Script::Notifications, kReportFields},
    {Action::NotificationClicked, "notificationClicked", Script::Notifications, kReportFields},
}};

constexpr std::array<Field, 3> kAroundFields{{{kBoardKey, ValueKind::Name},
                                              {kUserIdKey, ValueKind::UserId},
                                              {kRangeKey, ValueKind::Integer}}};
constexpr std::array<Field, 3> kFriendsFields{{{kBoardKey, ValueKind::Name},
                                               {kUserIdKey, ValueKind::UserId},
                                               {kFriendsKey, ValueKind::IdList}}};

const std::array<ActionLayout, 2> kBoardActions{{
    {Action::GetScoresAround, "getScoresAround", Script::Services, kAroundFields},
    {Action::GetFriendsScores, "getFriendsScores", Script::Services, kFriendsFields},
}};

}  // namespace

const ActionLayout& LayoutOf(Action action) {
  auto index = static_cast<std::size_t>(action);
  // Values past the first table continue in the second: GetFriendsScores is 8, and 8 - 7 picks row
  // 1 of kBoardActions. A new enumerator therefore needs its row at the matching place.
  return index < kActions.size() ? kActions[index] : kBoardActions[index - kActions.size()];
}

std::span<const ActionLayout> AllActions() {
  return kActions;
}

std::span<const ActionLayout> BoardActions() {
  return kBoardActions;
}

const ActionLayout* FindBoardAction(std::string_view name) {
  for (const ActionLayout& layout : kBoardActions) {
    if (layout.name == name) {
      return &layout;
    }
  }
  return nullptr;
}

const ActionLayout* FindAction(Script script, std::string_view name) {
  for (const ActionLayout& layout : kActions) {
    // The script has to match as well, so "login" asked of the notifications script finds nothing.
    if (layout.script == script && layout.name == name) {
      return &layout;
    }
  }
  return nullptr;
}

std::string_view ScriptPath(Script script) {
  return script == Script::Services ? kServicesScriptPath : kNotificationsScriptPath;
}

std::optional<Script> FindScript(std::string_view path) {
  if (path == kServicesScriptPath) {
    return Script::Services;
  }
  if (path == kNotificationsScriptPath) {
    return Script::Notifications;
  }
  return std::nullopt;
}

std::string PathPrefix(Action action) {
  const ActionLayout& layout = LayoutOf(action);
  std::string prefix(ScriptPath(layout.script));
  prefix += "?";
  prefix += kActionKey;
  prefix += "=";
  prefix += layout.name;
  prefix += KeyFragment(kApiKeyKey);
  return prefix;
}

std::string KeyFragment(std::string_view key) {
  // The leading "&" suits a key that follows another one; the first key, action, is joined with
  // "?" in PathPrefix.
  std::string fragment = "&";
  fragment += key;
  fragment += "=";
  return fragment;
}

}  // namespace eggfall
