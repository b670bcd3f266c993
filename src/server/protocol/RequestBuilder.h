#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "server/protocol/Actions.h"

namespace eggfall {

// Builders of the seven signed requests. Each returns the path and query to
// append to the server's base address, for example
// "/tavolin/gameservices2.php?action=updateScore&apiKey=<40 hex>&userId=u&score=5".
// `sharedKey` is the key shared with the server; it is only ever part of the
// signed text and never appears in the result. Values are percent-encoded in
// the query and signed unencoded, so the server can recompute the signature
// after decoding.

// The text that is signed: shared key, action name, then the values in field
// order, without separators. `values` must hold one text per field of `action`.
std::string SignedText(Action action, std::string_view sharedKey,
                       std::span<const std::string> values);

// The generic builder behind the named ones; `values` as for SignedText.
std::string BuildRequest(Action action, std::string_view sharedKey,
                         std::span<const std::string> values);

std::string LoginRequest(std::string_view sharedKey, std::string_view userId,
                         std::string_view firstName, std::string_view lastName);
std::string UpdateScoreRequest(std::string_view sharedKey, std::string_view userId,
                               std::int32_t score);
std::string GetAllScoresRequest(std::string_view sharedKey, std::int32_t start, std::int32_t limit);
std::string GetPersonalScoreRequest(std::string_view sharedKey, std::string_view userId);
// `timeText` as made by TimeTextNow, read once per request.
std::string GetNotificationsRequest(std::string_view sharedKey, std::string_view timeText);
std::string NotificationSentRequest(std::string_view sharedKey, std::string_view userId,
                                    std::int32_t notificationId, std::string_view timeText);
std::string NotificationClickedRequest(std::string_view sharedKey, std::string_view userId,
                                       std::int32_t notificationId, std::string_view timeText);

}  // namespace eggfall
