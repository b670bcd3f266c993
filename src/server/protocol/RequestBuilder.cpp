/*
 * Builds signed request URLs from typed arguments. The named builders turn their arguments into
 * texts in field order and pass them to BuildRequest, which signs them through SignedText and
 * ApiPassword and then writes them behind their keys. The same texts feed the signature and the
 * query, so the two cannot drift apart in formatting.
 */
#include "server/protocol/RequestBuilder.h"

#include <vector>

#include "server/protocol/ApiPassword.h"
#include "server/protocol/IntegerText.h"
#include "server/protocol/PercentEncoding.h"

namespace eggfall {

// For the key "K", user "u" and score 5, UpdateScore gives "KupdateScoreu5". Order and spelling
// both count, as a single changed byte gives another signature.
std::string SignedText(Action action, std::string_view sharedKey,
                       std::span<const std::string> values) {
  std::string text(sharedKey);
  text += LayoutOf(action).name;
  for (const std::string& value : values) {
    text += value;
  }
  return text;
}

std::string BuildRequest(Action action, std::string_view sharedKey,
                         std::span<const std::string> values) {
  const ActionLayout& layout = LayoutOf(action);
  std::string url = PathPrefix(action);
  // Signs before any encoding: a name "A B" is signed as it stands but sent as "A%20B".
  url += ApiPassword(SignedText(action, sharedKey, values));
  // Runs over the fields, not the values. With too few values the remaining keys are written with
  // nothing after "=", and a surplus value would be signed but not sent, so the counts must match.
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    url += KeyFragment(layout.fields[i].key);
    if (i < values.size()) {
      url += PercentEncode(values[i]);
    }
  }
  return url;
}

std::string LoginRequest(std::string_view sharedKey, std::string_view userId,
                         std::string_view firstName, std::string_view lastName) {
  // The order must match kLoginFields, since nothing here ties a value to its key by name.
  std::vector<std::string> values{std::string(userId), std::string(firstName),
                                  std::string(lastName)};
  return BuildRequest(Action::Login, sharedKey, values);
}

std::string UpdateScoreRequest(std::string_view sharedKey, std::string_view userId,
                               std::int32_t score) {
  // FormatInteger writes the one spelling that ParseCanonicalInteger accepts, so -5 travels as
  // "-5" and zero as "0".
  std::vector<std::string> values{std::string(userId), FormatInteger(score)};
  return BuildRequest(Action::UpdateScore, sharedKey, values);
}

std::string GetAllScoresRequest(std::string_view sharedKey, std::int32_t start,
                                std::int32_t limit) {
  std::vector<std::string> values{FormatInteger(start), FormatInteger(limit)};
  return BuildRequest(Action::GetAllScores, sharedKey, values);
}

std::string GetPersonalScoreRequest(std::string_view sharedKey, std::string_view userId) {
  std::vector<std::string> values{std::string(userId)};
  return BuildRequest(Action::GetPersonalScore, sharedKey, values);
}

std::string GetNotificationsRequest(std::string_view sharedKey, std::string_view timeText) {
  // The time is passed in as text and used once for both signature and query, so the two carry the
  // same moment.
  std::vector<std::string> values{std::string(timeText)};
  return BuildRequest(Action::GetNotifications, sharedKey, values);
}

std::string NotificationSentRequest(std::string_view sharedKey, std::string_view userId,
                                    std::int32_t notificationId, std::string_view timeText) {
  std::vector<std::string> values{std::string(userId), FormatInteger(notificationId),
                                  std::string(timeText)};
  return BuildRequest(Action::NotificationSent, sharedKey, values);
}

// Takes the same fields as NotificationSentRequest; the action name alone sets the two apart, in
// the URL and in the signed text.
std::string NotificationClickedRequest(std::string_view sharedKey, std::string_view userId,
                                       std::int32_t notificationId, std::string_view timeText) {
  std::vector<std::string> values{std::string(userId), FormatInteger(notificationId),
                                  std::string(timeText)};
  return BuildRequest(Action::NotificationClicked, sharedKey, values);
}

}  // namespace eggfall
