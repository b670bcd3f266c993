/*
 * Answers Graph API paths from the data passed in, keeping no state between calls. AnswerGraphPath
 * splits the path from its query, checks for a token where one is needed and picks a handler; the
 * handlers read their parameters through QueryValue and wrap the outcome with Succeed or Fail. The
 * "/me" handlers dereference the token unchecked, so they may only be reached after that check.
 */
#include "platform/social/SocialGraphAnswers.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace eggfall {

namespace {

SocialGraphResult Fail(std::string error) {
  SocialGraphResult result;
  result.error = std::move(error);
  // The raw text mirrors the error as {"error":{"message":...}}, while resultDictionary stays the
  // empty object it starts as.
  result.rawResult = nlohmann::json{{"error", {{"message", *result.error}}}}.dump();
  return result;
}

SocialGraphResult Succeed(nlohmann::json reply) {
  SocialGraphResult result;
  // Dumped before the move, which would leave nothing in reply to print.
  result.rawResult = reply.dump();
  result.resultDictionary = std::move(reply);
  return result;
}

bool Granted(const SocialAccessToken& token, std::string_view permission) {
  return std::find(token.permissions.begin(), token.permissions.end(), permission) !=
         token.permissions.end();
}

// The value of `key` in a query ("a=1&b=2"); a key without '=' has "".
std::optional<std::string> QueryValue(std::string_view query, std::string_view key) {
  // Takes one "&"-separated part at a time and stops at the first match, so "limit=2&limit=5"
  // gives "2". Values are returned as written, without percent-decoding.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    const std::size_t eq = part.find('=');
    if (part.substr(0, eq) == key)
      return std::string(eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1));
    if (amp == std::string_view::npos)
      break;
    query.remove_prefix(amp + 1);
  }
  // Distinguishes a missing key from one with an empty value, so callers' defaults apply only to
  // the former.
  return std::nullopt;
}

// Returns owned strings because AnswerMe passes a temporary that is gone before its loop body
// runs; views would dangle. Empty items are dropped, so "id,,name" gives two fields.
std::vector<std::string> SplitFields(std::string_view list) {
  std::vector<std::string> fields;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (std::string_view field = list.substr(0, comma); !field.empty())
      fields.emplace_back(field);
    if (comma == std::string_view::npos)
      break;
    list.remove_prefix(comma + 1);
  }
  return fields;
}

SocialGraphResult AnswerMe(std::string_view query, const SocialGraphData& data) {
  nlohmann::json reply = nlohmann::json::object();
  reply["id"] = data.token->userId;
  for (const std::string& field : SplitFields(QueryValue(query, "fields").value_or(""))) {
    // A field that is not permitted or not in the profile is left out silently; the request still
    // succeeds.
    if (field == "email" && !Granted(*data.token, "email"))
      continue;
    if (data.profile.is_object() && data.profile.contains(field))
      reply[field] = data.profile[field];
  }
  return Succeed(std::move(reply));
}

SocialGraphResult AnswerPicture(std::string_view id, const SocialGraphData& data) {
  if (id.empty())
    return Fail("(#803) Some of the aliases you requested do not exist");
  nlohmann::json picture = {{"url", data.pictureBase + std::string(id) + ".png"},
                            {"width", 90},
                            {"height", 90},
                            {"is_silhouette", false}};
  return Succeed(nlohmann::json{{"data", std::move(picture)}});
}

SocialGraphResult AnswerFriends(std::string_view query, const SocialGraphData& data) {
  if (!Granted(*data.token, "user_friends"))
    return Fail("(#10) Requires user_friends permission");
  // Without a limit 25 applies, but "limit=" yields an empty text, which fails to parse and is
  // answered with an error.
  const std::string limitText = QueryValue(query, "limit").value_or("25");
  int limit = 0;
  const auto [end, ec] =
      std::from_chars(limitText.data(), limitText.data() + limitText.size(), limit);
  // The end check rejects trailing text such as "5x", and ec catches numbers too large for int;
  // "-1" parses and is caught by the sign test.
  if (ec != std::errc() || end != limitText.data() + limitText.size() || limit < 0)
    return Fail("(#100) The parameter limit must be a non-negative number");
  nlohmann::json list = nlohmann::json::array();
  if (data.friends.is_array())
    for (const auto& person : data.friends) {
      // Tested before adding, so a limit of 0 gives an empty list.
      if (static_cast<int>(list.size()) >= limit)
        break;
      list.push_back(person);
    }
  return Succeed(nlohmann::json{{"data", std::move(list)}});
}

}  // namespace

SocialGraphResult AnswerGraphPath(const std::string& pathWithQuery, const SocialGraphData& data) {
  const std::size_t question = pathWithQuery.find('?');
  const std::string_view path = std::string_view(pathWithQuery).substr(0, question);
  const std::string_view query = question == std::string::npos
                                     ? std::string_view{}
                                     : std::string_view(pathWithQuery).substr(question + 1);
  // Profile pictures are public; everything about "me" needs the token.
  if (path == "/me" || path.starts_with("/me/")) {
    if (!data.token)
      return Fail(kGraphNoTokenError);
    if (path == "/me")
      return AnswerMe(query, data);
    if (path == "/me/invitable_friends")
      return AnswerFriends(query, data);
    // "/me/picture" ends here too: "me" is not accepted as a picture id.
    return Fail(kGraphUnknownPathError);
  }
  constexpr std::string_view kPicture = "/picture";
  // For "/42/picture" the size is 11, so the id is 11 - 1 - 8 = 2 characters, "42". The extra
  // character in the size test keeps a bare "/picture" out, where that subtraction would wrap
  // below zero.
  if (path.size() >= kPicture.size() + 1 && path.front() == '/' && path.ends_with(kPicture)) {
    const std::string_view id = path.substr(1, path.size() - 1 - kPicture.size());
    // A further slash means a deeper path, so "/a/b/picture" is unknown.
    if (id.find('/') == std::string_view::npos)
      return AnswerPicture(id, data);
  }
  return Fail(kGraphUnknownPathError);
}

}  // namespace eggfall
