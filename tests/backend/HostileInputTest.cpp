/*
 * Sends requests with malformed, oversized or misleading values to a server under test and checks
 * both the answer and what is left in storage, the leaderboard and the log. The refusal table
 * builds its URLs by hand through Signed, because a bad value has to arrive with a matching
 * signature to be judged on its own; the remaining tests mostly use the protocol's request
 * builders. Those cover the other side: unusual but legal text must survive unchanged. Expected
 * counts of zero or one row need a store that starts empty for each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "ServerTestBase.h"
#include "server/protocol/ApiPassword.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

// Both end in the question mark, so Signed can append the query directly.
const std::string kServices = "/tavolin/gameservices2.php?";
const std::string kNotifications = "/tavolin/gameNotificationsAndroid.php?";

// A request signed correctly over `signedValues`, whatever the values are, so
// the server must refuse it for its values and not for its signature.
std::string Signed(const std::string& script, const std::string& action,
                   const std::string& signedValues, const std::string& rest) {
  // The signature covers key, action and values run together without separators, with the values
  // in decoded form, while rest carries them percent-encoded. For updateScore with userId=u and
  // score=5 the signed values are "u5"; for getAllScores with start=-1 and limit=10 they are
  // "-110".
  return script + "action=" + action +
         "&apiKey=" + ApiPassword(std::string(kTestKey) + action + signedValues) + rest;
}

class HostileInput : public ServerTest {};

// The last entry of the table matters: the log check below expects its reason, so a new case
// belongs before it or must also end in "wrong signature".
TEST_P(HostileInput, IsRefusedWithAJsonErrorAndStoresNothing) {
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const std::string longId(200, 'x');
  // Some literals are split because a hex escape takes every hex digit that follows: "\xaf5" would
  // be read as one escape, while "\xaf" "5" gives the byte and then the digit.
  const Case cases[] = {
      {"oversized user id",
       Signed(kServices, "login", longId + "A", "&userId=" + longId + "&first_name=A&last_name="),
       400},
      {"oversized name",
       Signed(kServices, "login", "u" + std::string(101, 'n'),
              "&userId=u&first_name=" + std::string(101, 'n') + "&last_name="),
       400},
      {"oversized query",
       Signed(kServices, "updateScore", "u5", "&userId=u&score=5&pad=" + std::string(4000, 'p')),
       400},
      {"invalid UTF-8 name",
       Signed(kServices, "login", "u\xff", "&userId=u&first_name=%FF&last_name="), 400},
      {"overlong UTF-8 id",
       Signed(kServices, "updateScore",
              "\xc0\xaf"
              "5",
              "&userId=%C0%AF&score=5"),
       400},
      {"SQL in a number",
       Signed(kServices, "updateScore", "u5 OR 1=1", "&userId=u&score=5%20OR%201%3D1"), 400},
      {"negative score", Signed(kServices, "updateScore", "u-5", "&userId=u&score=-5"), 400},
      {"huge score",
       Signed(kServices, "updateScore", "u99999999999", "&userId=u&score=99999999999"), 400},
      {"negative start", Signed(kServices, "getAllScores", "-110", "&start=-1&limit=10"), 400},
      {"negative notification id",
       Signed(kNotifications, "notificationSent", "u-1t", "&user_Id=u&notification_Id=-1&time=t"),
       400},
      {"repeated key", Signed(kServices, "updateScore", "u5", "&userId=u&score=5&userId=v"), 400},
      {"repeated action", Signed(kServices, "updateScore", "u5", "&userId=u&score=5&action=login"),
       400},
      {"unknown action", Signed(kServices, "deleteAll", "", ""), 400},
      {"action of the other script",
       Signed(kServices, "notificationSent", "u1t", "&user_Id=u&notification_Id=1&time=t"), 400},
      {"missing value", Signed(kServices, "updateScore", "u", "&userId=u"), 400},
      {"broken escape", Signed(kServices, "updateScore", "u5", "&userId=u%G1&score=5"), 400},
      {"control character",
       Signed(kNotifications, "notificationClicked", "u1a\x01",
              "&user_Id=u&notification_Id=1&time=a%01"),
       400},
      // C1 controls and the line separators reach operators' terminals.
      {"C1 control in a name",
       Signed(kServices, "login",
              "uA\xc2\x85"
              "B",
              "&userId=u&first_name=A%C2%85B&last_name="),
       400},
      {"CSI in a name",
       Signed(kServices, "login",
              "uA\xc2\x9b"
              "2J",
              "&userId=u&first_name=A%C2%9B2J&last_name="),
       400},
      {"line separator in an id",
       Signed(kServices, "updateScore",
              "a\xe2\x80\xa8"
              "b5",
              "&userId=a%E2%80%A8b&score=5"),
       400},
      {"paragraph separator in a time text",
       Signed(kNotifications, "notificationSent", "u1a\xe2\x80\xa9",
              "&user_Id=u&notification_Id=1&time=a%E2%80%A9"),
       400},
      {"wrong signature",
       kServices + "action=updateScore&apiKey=" + std::string(40, 'a') + "&userId=u&score=5", 403},
      {"missing signature", kServices + "action=updateScore&userId=u&score=5", 403},
      {"signed with another key", UpdateScoreRequest("not-the-key", "u", 5), 403},
      {"report with a wrong signature", NotificationSentRequest("not-the-key", "u", 1, "t"), 403},
  };
  for (const Case& c : cases) {
    auto result = server->Get(c.request);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
    // With exceptions off, a body that is not JSON becomes a discarded value, which fails the
    // is_object check with the case's name instead of throwing.
    Json body = Json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << c.what << ": " << result->body;
    // On an object without the key, this lookup inserts null, so a missing error fails here too.
    EXPECT_TRUE(body["error"].is_string()) << c.what;
  }
  EXPECT_FALSE(server->storage().FindPlayer("u"));
  EXPECT_FALSE(server->storage().FindPlayer(longId));
  EXPECT_TRUE(server->storage().Reports(std::nullopt, 100).empty());
  // Catches a score accepted under an id that the lookups above do not name, such as the one with
  // a line separator.
  EXPECT_EQ(server->leaderboard().PlayerCount(), 0u);
  // The refusals are counted in one line for the client, by status (the
  // test server's own probe for readiness among them), not written one by
  // one: the client's first refusal alone is written as it is.
  std::string log = server->LogText();
  // The table gives 21 refusals with 400 and 4 with 403. The log may show more, because of the
  // probe, but not fewer.
  std::map<std::string, std::size_t> statuses;
  for (const Case& c : cases) {
    ++statuses[std::to_string(c.status)];
  }
  std::size_t summaries = 0;
  std::size_t lines = 0;
  std::istringstream text(log);
  for (std::string line; std::getline(text, line); ++lines) {
    Json entry = Json::parse(line, nullptr, false);
    // The is_object test must come first: value() throws on anything that is not an object.
    if (entry.is_object() && entry.value("event", "") == "refused") {
      ++summaries;
      EXPECT_EQ(entry["remote"], "127.0.0.1");
      EXPECT_GE(entry["count"].get<std::size_t>(), std::size(cases));
      for (const auto& [status, count] : statuses) {
        EXPECT_GE(entry["statuses"][status].get<std::size_t>(), count) << status;
      }
      EXPECT_EQ(entry["error"], "wrong signature") << "the last refusal's reason";
    }
  }
  EXPECT_LT(lines, 5u) << log;
  // Also proves that the expectations inside the loop ran at all; without a summary line they
  // would be skipped silently.
  EXPECT_EQ(summaries, 1u) << log;
}

TEST_P(HostileInput, PrintableUnicodeNextToTheRefusedRangesIsKept) {
  // U+00A0 and U+00E9 follow the C1 range; U+2027 comes before the
  // separators and U+2030 after the bidi controls: all are ordinary text.
  const std::string name = "A\xc2\xa0\xc3\xa9\xe2\x80\xa7\xe2\x80\xb0";
  GetJson(LoginRequest(kTestKey, "uni", name, ""));
  auto player = server->storage().FindPlayer("uni");
  ASSERT_TRUE(player);
  EXPECT_EQ(player->firstName, name);
}

TEST_P(HostileInput, NamesLoseWhatTurnsOrHidesThemAndIdsHoldingItAreRefused) {
  // A right-to-left override would show the row backwards on the board;
  // zero-width and tag characters hide text. Signed as sent, stored without.
  GetJson(LoginRequest(kTestKey, "turned", "\u202Enna\u200B\U000E0041", ""));
  GetJson(UpdateScoreRequest(kTestKey, "turned", 5));
  Json page = GetJson(GetAllScoresRequest(kTestKey, 0, 10));
  ASSERT_EQ(page["result"].size(), 1u) << page;
  EXPECT_EQ(page["result"][0]["first_name"], "nna");
  // An id is refused rather than stripped: without the mark this one would become "ab", which
  // could be another player's.
  Json refused = GetJson(UpdateScoreRequest(kTestKey, "a\u202Eb", 5), 400);
  EXPECT_NE(refused["error"].get<std::string>().find("U+202E"), std::string::npos) << refused;
  EXPECT_FALSE(server->storage().FindPlayer("a\u202Eb"));
}

TEST_P(HostileInput, SqlMetacharactersInTextsAreStoredVerbatim) {
  // Quote, parenthesis and comment marks would end a literal and start a new statement if the id
  // were pasted into SQL text.
  const std::string id = "x'); DROP TABLE players; --";
  const std::string name = "Robert\"; DELETE FROM players WHERE '1'='1";
  GetJson(LoginRequest(kTestKey, id, name, "%' OR 1=1"));
  GetJson(UpdateScoreRequest(kTestKey, id, 9));
  Json own = GetJson(GetPersonalScoreRequest(kTestKey, id));
  EXPECT_EQ(own["result"]["id"], id);
  EXPECT_EQ(own["result"]["first_name"], name);
  auto player = server->storage().FindPlayer(id);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->lastName, "%' OR 1=1");
  // One row shows that the table still exists and that the texts neither removed nor added
  // players.
  EXPECT_EQ(GetJson(GetAllScoresRequest(kTestKey, 0, 10))["result"].size(), 1u);
}

TEST_P(HostileInput, UnknownPathsAndPagesBeyondTheEnd) {
  GetJson("/tavolin/other.php?action=login", 404);
  // %FF decodes to a single byte that is not valid UTF-8, hence 400 and not 404.
  GetJson("/avatars/%FF.png", 400);
  GetJson(UpdateScoreRequest(kTestKey, "u", 5));
  // Start plus limit is 4294967294, past a signed 32-bit integer. The page must come back empty
  // although one player is stored.
  EXPECT_EQ(GetJson(GetAllScoresRequest(kTestKey, 2147483647, 2147483647)),
            (Json{{"result", Json::array()}}));
  // A limit of zero means no rows, not an unlimited page.
  EXPECT_EQ(GetJson(GetAllScoresRequest(kTestKey, 0, 0)), (Json{{"result", Json::array()}}));
}

// Runs each of the five tests once per engine, so both must refuse and keep the same texts.
INSTANTIATE_TEST_SUITE_P(Engines, HostileInput, ::testing::Values(SqliteEngine(), PostgresEngine()),
                         EngineName);

}  // namespace
}  // namespace eggfall::backend::testing
