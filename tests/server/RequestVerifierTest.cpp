/*
 * Feeds query strings to VerifyRequest and checks the verdict, the decoded fields and the error
 * text. Good queries come from the real request builders, which ties both ends of the protocol
 * together; bad ones are altered after signing or signed by hand. A wrong or absent signature
 * gives Forbidden, while a malformed request gives BadRequest even when its signature is right.
 * The last tests take the query parser on its own.
 */
#include "server/protocol/RequestVerifier.h"

#include <gtest/gtest.h>

#include "server/protocol/ApiPassword.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall {
namespace {

constexpr std::string_view kKey = "k3y";

std::string QueryOf(const std::string& pathAndQuery) {
  // Keeps what follows the question mark; without one, npos + 1 wraps to 0 and the whole text is
  // returned.
  return pathAndQuery.substr(pathAndQuery.find('?') + 1);
}

// A query signed over `signedValues` as if by a client that knows the key.
std::string SignedQuery(std::string_view action, const std::string& signedValues,
                        const std::string& rest) {
  // Signs the decoded values, while `rest` must already be percent-encoded. The two are passed
  // separately so that a test can make them disagree.
  std::string signature = ApiPassword(std::string(kKey) + std::string(action) + signedValues);
  return "action=" + std::string(action) + "&apiKey=" + signature + rest;
}

TEST(VerifyRequest, AcceptsWhatTheBuildersMakeAndDecodesValues) {
  // The name ends in a plus, which travels as %2B; sent bare it would decode to a blank and the
  // signature would no longer match. The empty last name is accepted, unlike an empty user id.
  auto request = VerifyRequest(Script::Services,
                               QueryOf(LoginRequest(kKey, "guest-1", "Ann & Bo+", "")), kKey);
  ASSERT_TRUE(request.accepted()) << request.error;
  EXPECT_EQ(request.layout->action, Action::Login);
  EXPECT_EQ(request.Value("first_name"), "Ann & Bo+");
  EXPECT_EQ(request.Value("last_name"), "");

  auto page = VerifyRequest(Script::Services, QueryOf(GetAllScoresRequest(kKey, 0, 10)), kKey);
  ASSERT_TRUE(page.accepted()) << page.error;
  // Number fields are also handed over parsed, in request order: start 0, then limit 10.
  EXPECT_EQ(page.integers, (std::vector<std::int32_t>{0, 10}));

  auto report = VerifyRequest(Script::Notifications,
                              QueryOf(NotificationSentRequest(kKey, "ü", 7, "14:05:09:7")), kKey);
  ASSERT_TRUE(report.accepted()) << report.error;
  EXPECT_EQ(report.Value("user_Id"), "ü");
}

TEST(VerifyRequest, SignatureProblemsAreForbidden) {
  std::string good = QueryOf(UpdateScoreRequest(kKey, "u", 5));
  struct Case {
    const char* what;
    std::string query;
    std::string key;
  };
  std::string tampered = good;
  // Swaps seven characters for seven and leaves the old signature in place, so it still covers
  // score 5 while the query says 6.
  tampered.replace(tampered.find("score=5"), 7, "score=6");
  std::string noSignature = good;
  // Cuts out 48 characters, the 8 of "&apiKey=" and the 40 of the signature, leaving
  // action=updateScore&userId=u&score=5.
  noSignature.replace(noSignature.find("&apiKey="), 48, "");
  const Case cases[] = {
      {"other key", good, "other"},
      {"tampered value", tampered, std::string(kKey)},
      {"missing apiKey", noSignature, std::string(kKey)},
      {"empty apiKey", "action=updateScore&apiKey=&userId=u&score=5", std::string(kKey)},
  };
  for (const Case& c : cases) {
    auto request = VerifyRequest(Script::Services, c.query, c.key);
    EXPECT_EQ(request.verdict, Verdict::Forbidden) << c.what << ": " << request.error;
    // The error text must not quote the shared key, whichever key the check ran with.
    EXPECT_EQ(request.error.find(kKey), std::string::npos) << c.what;
  }
}

TEST(VerifyRequest, MalformedRequestsAreBadEvenWhenCorrectlySigned) {
  struct Case {
    const char* what;
    Script script;
    std::string query;
  };
  const std::string longId(129, 'x');
  // Signing these by hand keeps a bad signature from being the reason for refusal. The first case
  // has only "x" as its signature and still expects BadRequest, so a missing action is reported
  // ahead of a wrong signature. The score -5 is one the builder will produce but the verifier
  // refuses, and 2147483648 is one more than a signed 32-bit integer holds. "07" and "+7" are
  // refused although both read as 7, which leaves a single spelling for each number.
  const Case cases[] = {
      {"no action", Script::Services, "apiKey=x&userId=u"},
      {"unknown action", Script::Services, SignedQuery("dropTables", "", "")},
      {"action of the other script", Script::Services,
       SignedQuery("getNotifications", "t", "&time=t")},
      {"missing field", Script::Services, SignedQuery("updateScore", "u", "&userId=u")},
      {"empty user id", Script::Services, SignedQuery("getPersonalScore", "", "&userId=")},
      {"oversized user id", Script::Services,
       SignedQuery("getPersonalScore", longId, "&userId=" + longId)},
      {"control character", Script::Services,
       SignedQuery("getPersonalScore", "a\nb", "&userId=a%0Ab")},
      {"invalid UTF-8", Script::Services,
       SignedQuery("getPersonalScore", "\xc3(", "&userId=%C3%28")},
      {"negative score", Script::Services, SignedQuery("updateScore", "u-5", "&userId=u&score=-5")},
      {"score over 32 bits", Script::Services,
       SignedQuery("updateScore", "u2147483648", "&userId=u&score=2147483648")},
      {"leading zero", Script::Services, SignedQuery("updateScore", "u07", "&userId=u&score=07")},
      {"plus sign", Script::Services, SignedQuery("updateScore", "u+7", "&userId=u&score=%2B7")},
      {"not a number", Script::Services,
       SignedQuery("getAllScores", "0;DROP TABLE players", "&start=0%3BDROP%20TABLE%20players")},
      {"repeated key", Script::Services,
       SignedQuery("updateScore", "u5", "&userId=u&score=5&score=9")},
      {"broken escape", Script::Services, SignedQuery("getPersonalScore", "u", "&userId=u%2")},
      {"huge query", Script::Services,
       SignedQuery("getPersonalScore", "u", "&userId=u&pad=" + std::string(3000, 'p'))},
  };
  for (const Case& c : cases) {
    auto request = VerifyRequest(c.script, c.query, kKey);
    EXPECT_EQ(request.verdict, Verdict::BadRequest) << c.what;
    EXPECT_FALSE(request.error.empty()) << c.what;
    // A refused request hands over no values, so a caller that overlooks the verdict finds no
    // half-checked fields.
    EXPECT_TRUE(request.values.empty()) << c.what;
  }
}

TEST(VerifyRequest, SqlMetacharactersInTextsAreJustText) {
  // Quotes, semicolons and dashes come through unchanged; the verifier does not filter them, so
  // code that puts an id into SQL has to bind it as a parameter.
  std::string id = "x'); DROP TABLE players; --";
  auto request = VerifyRequest(Script::Services, QueryOf(GetPersonalScoreRequest(kKey, id)), kKey);
  ASSERT_TRUE(request.accepted()) << request.error;
  EXPECT_EQ(request.Value("userId"), id);
}

TEST(ParseQuery, SkipsEmptyPiecesAndKeepsKeysWithoutValues) {
  // The doubled ampersand leaves an empty piece that is dropped, hence three parameters. A key
  // without an equals sign is present with an empty value, which differs from an absent key, for
  // which Find returns null.
  auto query = ParseQuery("a=1&&b&c=%20");
  ASSERT_TRUE(query.ok()) << query.error;
  ASSERT_EQ(query.parameters.size(), 3u);
  EXPECT_EQ(*query.Find("b"), "");
  EXPECT_EQ(*query.Find("c"), " ");
  EXPECT_EQ(query.Find("d"), nullptr);
}

TEST(ParseQuery, RefusesTooManyParametersAndEmptyKeys) {
  std::string many;
  // Builds k0 to k16, 17 parameters; the trailing ampersand adds only an empty piece, which does
  // not count.
  for (int i = 0; i < 17; ++i) {
    many += "k" + std::to_string(i) + "=v&";
  }
  EXPECT_FALSE(ParseQuery(many).ok());
  EXPECT_FALSE(ParseQuery("=v").ok());
}

}  // namespace
}  // namespace eggfall
