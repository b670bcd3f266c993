#pragma once

#include <optional>
#include <string>

#include "platform/social/SocialNetwork.h"

namespace eggfall {

/// What a stand-in answers the Graph API paths the game uses from.
struct SocialGraphData {
  /// The signed-in account; none answers every path with an error.
  std::optional<SocialAccessToken> token;
  /// The profile's members ("name", "first_name", "last_name", "email").
  nlohmann::json profile = nlohmann::json::object();
  /// Profile pictures live at `pictureBase` + id + ".png".
  std::string pictureBase;
  /// The invitable friends, each an object ("id", "name", ...).
  nlohmann::json friends = nlohmann::json::array();
};

/// Answers one Graph API GET the way the network does, for the paths the
/// game sends:
/// - "/me?fields=a,b" the asked members of the profile that exist and that
///   the token's permissions allow ("email" needs the "email" permission),
///   always with "id";
/// - "/{id}/picture?...redirect=false" a picture description
///   {"data":{"url":...,"width":90,"height":90,"is_silhouette":false}};
/// - "/me/invitable_friends?limit=N" {"data":[the first N friends]}, which
///   needs "user_friends".
/// Anything else is an error, as is every "/me" path while signed out
/// (pictures are public).
SocialGraphResult AnswerGraphPath(const std::string& pathWithQuery, const SocialGraphData& data);

/// The error texts the answers use, for tests.
inline constexpr const char* kGraphNoTokenError = "An active access token must be used";
inline constexpr const char* kGraphUnknownPathError = "Unknown path components";

}  // namespace eggfall
