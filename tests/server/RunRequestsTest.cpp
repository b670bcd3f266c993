/*
 * Checks the text side of run tickets and run uploads without a server or a scene: digests and
 * signatures, the request paths, their verification and the reading of a ticket answer. The paths
 * made by the builders go through QueryOf into VerifyRunRequest, so both ends are held to the same
 * signature. Most refusals start from one accepted upload and alter a single part of it, which
 * ties each verdict to that part. The tests share only constants and can run in any order.
 */
#include "server/protocol/RunRequests.h"

#include <gtest/gtest.h>

#include "server/protocol/ApiPassword.h"

namespace eggfall {
namespace {

// A string_view, so it has to be wrapped in std::string wherever it is joined to other text with
// +.
constexpr std::string_view kKey = "k3y";
// 32 lower-case hex digits, the one form of nonce that is accepted below.
const std::string kNonce = "0123456789abcdef0123456789abcdef";

// Drops the path and the question mark. Text without a question mark comes back whole, because
// npos + 1 wraps around to 0.
std::string QueryOf(const std::string& pathAndQuery) {
  return pathAndQuery.substr(pathAndQuery.find('?') + 1);
}

TEST(RunSignature, DigestsMatchKnownAnswers) {
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, test case 2.
  EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A frame is the length in bytes, a colon, the text and a semicolon. An empty text still leaves
  // a frame, so a missing value cannot vanish from what is signed.
  EXPECT_EQ(FramedText(""), "0:;");
  // In UTF-8 the "ü" takes two bytes, which with the three characters after it makes 5.
  EXPECT_EQ(FramedText("ü;1:"), "5:ü;1:;");  // bytes, not characters
}

// Unframed, these pairs join to one text, so one signature would serve both:
// a captured request could be replayed with the boundary moved.
TEST(RunSignature, NoBoundaryBetweenValuesCanMove) {
  struct Pair {
    std::string first, second;
  };
  // In the first row both sides join to "victim-199", but framed they are "9:victim-19;1:9;" and
  // "8:victim-1;2:99;". The last row uses values that look like frames themselves; the leading
  // lengths still keep them apart.
  const Pair pairs[][2] = {
      {{"victim-19", "9"}, {"victim-1", "99"}},
      {{"a", ""}, {"", "a"}},
      {{"1:a;", "b"}, {"1", ":a;b"}},
  };
  for (const auto& [one, other] : pairs) {
    // Guards the table: a row whose sides did not join to the same text would prove nothing about
    // boundaries.
    ASSERT_EQ(one.first + one.second, other.first + other.second);
    EXPECT_EQ(ApiPassword(std::string(kKey) + one.first + one.second),
              ApiPassword(std::string(kKey) + other.first + other.second))
        << "the old signature cannot tell them apart";
    EXPECT_NE(HmacSha256Hex(kKey, FramedText(one.first) + FramedText(one.second)),
              HmacSha256Hex(kKey, FramedText(other.first) + FramedText(other.second)))
        << one.first << "|" << one.second;
  }
  EXPECT_NE(RunTicketSignature(kKey, "victim-19"), RunTicketSignature(kKey, "victim-1"));
}

TEST(RunRequests, BuildersMakeTheDocumentedPaths) {
  std::string ticket = RunTicketRequest(kKey, "Ann & Bo");
  // The user id is signed as it is and escaped only in the query, with the space as %20 and the
  // ampersand as %26.
  EXPECT_EQ(ticket, "/tavolin/gameservices2.php?action=getRunTicket&apiKey=" +
                        RunTicketSignature(kKey, "Ann & Bo") + "&userId=Ann%20%26%20Bo");
  std::string upload = UploadRunRequest(kKey, "u", kNonce, "record bytes");
  EXPECT_EQ(upload, "/tavolin/gameservices2.php?action=uploadRun&apiKey=" +
                        UploadRunSignature(kKey, "u", kNonce, Sha256Hex("record bytes")) +
                        "&userId=u&nonce=" + kNonce);
  // An HMAC-SHA-256 is 32 bytes long and written as 64 hex digits.
  EXPECT_EQ(RunTicketSignature(kKey, "u").size(), 64u);
  EXPECT_EQ(RunRequestKindOf(QueryOf(ticket)), RunRequestKind::Ticket);
  EXPECT_EQ(RunRequestKindOf(QueryOf(upload)), RunRequestKind::Upload);
  // Actions of the other server calls give no kind, so a caller can tell run requests from the
  // rest.
  EXPECT_EQ(RunRequestKindOf("action=updateScore&apiKey=x"), std::nullopt);
  // The action is found by its key, wherever it stands in the query.
  EXPECT_EQ(RunRequestKindOf("userId=u&action=uploadRun"), RunRequestKind::Upload);
}

TEST(VerifyRunRequest, AcceptsWhatTheBuildersMake) {
  // A ticket request is verified with an empty body. The user id holds the query's own separators,
  // so it returns whole only if the query is split before it is unescaped.
  auto ticket = VerifyRunRequest(QueryOf(RunTicketRequest(kKey, "ü & =")), kKey, "");
  ASSERT_TRUE(ticket.accepted()) << ticket.error;
  EXPECT_EQ(ticket.kind, RunRequestKind::Ticket);
  EXPECT_EQ(ticket.userId, "ü & =");

  // Exactly the limit, which is still accepted; one byte more is refused in the next test.
  std::string body(kMaxRunBodyBytes, '\x01');
  auto upload = VerifyRunRequest(QueryOf(UploadRunRequest(kKey, "u", kNonce, body)), kKey, body);
  ASSERT_TRUE(upload.accepted()) << upload.error;
  EXPECT_EQ(upload.kind, RunRequestKind::Upload);
  EXPECT_EQ(upload.userId, "u");
  EXPECT_EQ(upload.nonce, kNonce);
}

TEST(VerifyRunRequest, RefusesWhatIsNotExactlySigned) {
  const std::string body = "the record";
  const std::string good = QueryOf(UploadRunRequest(kKey, "victim-1", kNonce, body));
  // Alters the first match in the good query. If the text is not found, replace throws
  // std::out_of_range, so a case cannot quietly run with an unaltered request.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string query = good;
    query.replace(query.find(from), from.size(), to);
    return query;
  };
  std::string otherNonce = kNonce;
  // Turns the last digit from f to 0. The nonce stays well formed, so only the signature can give
  // it away.
  otherNonce[31] = '0';
  struct Case {
    const char* what;
    std::string query;
    std::string key;
    std::string body;
    Verdict verdict;
  };
  const std::string key(kKey);
  // Two kinds of refusal: a request with readable parts whose signature does not fit is Forbidden,
  // and one that is malformed is BadRequest. An empty apiKey belongs to the first kind. A second
  // userId belongs to the second, as it would leave open which of the two was signed.
  const Case cases[] = {
      {"wrong key", good, "other", body, Verdict::Forbidden},
      {"body changed", good, key, "the recorD", Verdict::Forbidden},
      {"body cut", good, key, "the recor", Verdict::Forbidden},
      {"nonce changed", replaced(kNonce, otherNonce), key, body, Verdict::Forbidden},
      {"user changed", replaced("userId=victim-1", "userId=victim-2"), key, body,
       Verdict::Forbidden},
      {"boundary moved into the user", replaced("userId=victim-1", "userId=victim-10"), key, body,
       Verdict::Forbidden},
      {"signature of the ticket action",
       replaced(UploadRunSignature(kKey, "victim-1", kNonce, Sha256Hex(body)),
                RunTicketSignature(kKey, "victim-1")),
       key, body, Verdict::Forbidden},
      {"no signature",
       replaced("apiKey=" + UploadRunSignature(kKey, "victim-1", kNonce, Sha256Hex(body)),
                "apiKey="),
       key, body, Verdict::Forbidden},
      {"nonce not hex", replaced(kNonce, std::string(32, 'g')), key, body, Verdict::BadRequest},
      {"nonce upper case", replaced(kNonce, "0123456789ABCDEF0123456789ABCDEF"), key, body,
       Verdict::BadRequest},
      {"nonce short", replaced(kNonce, kNonce.substr(1)), key, body, Verdict::BadRequest},
      {"nonce missing", replaced("&nonce=" + kNonce, ""), key, body, Verdict::BadRequest},
      {"no body", good, key, "", Verdict::BadRequest},
      {"body too large", good, key, std::string(kMaxRunBodyBytes + 1, 'x'), Verdict::BadRequest},
      {"user with a control character", replaced("userId=victim-1", "userId=a%0Ab"), key, body,
       Verdict::BadRequest},
      {"user empty", replaced("userId=victim-1", "userId="), key, body, Verdict::BadRequest},
      {"user key twice", good + "&userId=x", key, body, Verdict::BadRequest},
      {"ticket with a body", QueryOf(RunTicketRequest(kKey, "u")), key, "x", Verdict::BadRequest},
      {"not a run action", "action=updateScore&userId=u", key, body, Verdict::BadRequest},
      {"broken escape", good + "&x=%G1", key, body, Verdict::BadRequest},
  };
  for (const Case& c : cases) {
    auto request = VerifyRunRequest(c.query, c.key, c.body);
    EXPECT_EQ(request.verdict, c.verdict) << c.what << ": " << request.error;
    EXPECT_FALSE(request.error.empty()) << c.what;
    // The error text may end up in an answer or a log, so it must not contain the key.
    EXPECT_EQ(request.error.find(kKey), std::string::npos) << c.what;
    // A refused request hands over neither user nor nonce, so a caller that skipped the verdict
    // would find nothing to act on.
    EXPECT_TRUE(request.userId.empty() && request.nonce.empty()) << c.what;
  }
}

TEST(ReadRunTicketAnswer, ReadsOnlyAWellFormedTicket) {
  // 4294967295 is the largest seed that fits into 32 bits.
  auto ticket = ReadRunTicketAnswer(R"({"result":{"nonce":")" + kNonce +
                                    R"(","seed":"4294967295","expiresIn":"7200"}})");
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->nonce, kNonce);
  EXPECT_EQ(ticket->seed, 4294967295u);
  EXPECT_EQ(ticket->expiresIn, 7200);
  // Numbers instead of strings read as their text, as every member does.
  auto numbers =
      ReadRunTicketAnswer(R"({"result":{"nonce":")" + kNonce + R"(","seed":0,"expiresIn":60}})");
  ASSERT_TRUE(numbers);
  // Zero is a seed like any other and must not be taken for a missing one.
  EXPECT_EQ(numbers->seed, 0u);

  // Builds an answer from three texts, so that each call below spoils one member and keeps the
  // other two valid.
  auto with = [](const std::string& nonce, const std::string& seed, const std::string& expires) {
    return R"({"result":{"nonce":")" + nonce + R"(","seed":")" + seed + R"(","expiresIn":")" +
           expires + R"("}})";
  };
  // The first five have no result object with members to read. The others break one member each;
  // "05" and "5.0" show that a number has one accepted spelling, and "4294967296" is one past the
  // largest seed.
  const std::string refused[] = {
      "",
      "not json",
      R"({"error":"unknown action"})",
      R"({"result":"ok"})",
      R"({"result":[]})",
      with(kNonce.substr(1), "5", "60"),
      with("0123456789ABCDEF0123456789ABCDEF", "5", "60"),
      with(kNonce, "-1", "60"),
      with(kNonce, "4294967296", "60"),
      with(kNonce, "05", "60"),
      with(kNonce, "5.0", "60"),
      with(kNonce, "", "60"),
      with(kNonce, "5", ""),
      with(kNonce, "5", "-60"),
  };
  for (const std::string& body : refused) {
    EXPECT_FALSE(ReadRunTicketAnswer(body)) << body;
  }
}

}  // namespace
}  // namespace eggfall
