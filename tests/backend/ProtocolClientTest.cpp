// A client that knows only the game's protocol (the shared protocol library
// and plain HTTP) drives the server the way the game does, and checks the
// exact shape of every answer the game reads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ServerTestBase.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/RequestBuilder.h"
#include "server/protocol/TimeText.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

// Each test below runs once per storage engine and counts on starting with an empty storage: the
// exact pages, ranks and report counts would not hold with another test's players in it.
class ProtocolClient : public ServerTest {};

TEST_P(ProtocolClient, GuestSessionFromLoginToReports) {
  const std::string guest = "5b0c3b9e-1f6a-4c2e-9d8e-2f1a7c3b4d5e";

  // Guest login: default name, empty last name; a new player has score 0.
  Json login = GetJson(LoginRequest(kTestKey, guest, "Guest", ""));
  // Comparing the whole tree, and not just the score, makes an added or renamed member fail too.
  EXPECT_EQ(login, (Json{{"result", {{"score", 0}}}}));
  EXPECT_EQ(ReadLoginScore(login.dump()), 0);

  GetJson(UpdateScoreRequest(kTestKey, guest, 57));
  // The ampersand in the name must arrive as part of the value; sent unescaped, it would end the
  // query parameter after "Ann ".
  GetJson(LoginRequest(kTestKey, "ann-1", "Ann & Bo", "Smith"));
  GetJson(UpdateScoreRequest(kTestKey, "ann-1", 120));

  // The stored best comes back on the next login.
  EXPECT_EQ(GetJson(LoginRequest(kTestKey, guest, "Guest", "")),
            (Json{{"result", {{"score", 57}}}}));

  Json page = GetJson(GetAllScoresRequest(kTestKey, 0, 10));
  // Score and ordering are strings in a leaderboard row, while the login answer above carries its
  // score as a number. The 120 outranks the 57 although its player came second.
  EXPECT_EQ(page, (Json{{"result",
                         {{{"id", "ann-1"},
                           {"first_name", "Ann & Bo"},
                           {"score", "120"},
                           {"ordering", "1"},
                           {"verified", false}},
                          {{"id", guest},
                           {"first_name", "Guest"},
                           {"score", "57"},
                           {"ordering", "2"},
                           {"verified", false}}}}}));
  // The same bytes also go through the game's own reader, so the layout checked above is shown to
  // be one it understands.
  auto rows = ReadLeaderboardPage(page.dump());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].id, guest);

  Json own = GetJson(GetPersonalScoreRequest(kTestKey, guest));
  EXPECT_EQ(own, (Json{{"result",
                        {{"id", guest},
                         {"first_name", "Guest"},
                         {"score", "57"},
                         {"ordering", "2"},
                         {"verified", false}}}}));

  Notification welcome{7, "Eggs wait",  "Come back",  "Yumurtalar", "Geri gel", TimeUnit::HOURS,
                       2, "icon_small", "icon_large", false};
  Notification daily{3, "Daily", "Play today", "Gunluk", "Bugun oyna", TimeUnit::DAYS,
                     1, "s",     "l",          true};
  // Notification 7 is stored before 3, yet the answer expected below lists 3 first, so the order
  // of insertion must not show through.
  ASSERT_TRUE(server->storage().AddNotification(welcome));
  ASSERT_TRUE(server->storage().AddNotification(daily));
  std::string time = TimeTextNow();
  Json list = GetJson(GetNotificationsRequest(kTestKey, time));
  EXPECT_EQ(list, (Json{{"result",
                         {{{"id", 3},
                           {"title_en", "Daily"},
                           {"desc_en", "Play today"},
                           {"title_tr", "Gunluk"},
                           {"desc_tr", "Bugun oyna"},
                           {"time_format", "DAYS"},
                           {"time", 1},
                           {"s_icon", "s"},
                           {"l_icon", "l"},
                           {"isDeletable", true}},
                          {{"id", 7},
                           {"title_en", "Eggs wait"},
                           {"desc_en", "Come back"},
                           {"title_tr", "Yumurtalar"},
                           {"desc_tr", "Geri gel"},
                           {"time_format", "HOURS"},
                           {"time", 2},
                           {"s_icon", "icon_small"},
                           {"l_icon", "icon_large"},
                           {"isDeletable", false}}}}}));
  NotificationList read = ReadNotificationList(list.dump());
  EXPECT_TRUE(read.complete);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[1].timeFormat, TimeUnit::HOURS);

  GetJson(NotificationSentRequest(kTestKey, guest, 7, "14:05:09:7"));
  GetJson(NotificationClickedRequest(kTestKey, guest, 3, "14:05:10:12"));
  // Without a kind, both reports come back, in the order they were sent; the filtered call further
  // down leaves just the click.
  auto reports = server->storage().Reports(std::nullopt, 10);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, ReportKind::Sent);
  EXPECT_EQ(reports[0].userId, guest);
  EXPECT_EQ(reports[0].notificationId, 7);
  EXPECT_EQ(reports[0].timeText, "14:05:09:7");
  // The bound is a moment in 2020 in milliseconds. A time stored in seconds, around 1.7 billion,
  // would fall far below it.
  EXPECT_GT(reports[0].receivedAtMs, 1'600'000'000'000);
  EXPECT_EQ(reports[1].kind, ReportKind::Clicked);
  EXPECT_EQ(reports[1].timeText, "14:05:10:12");
  EXPECT_EQ(server->storage().Reports(ReportKind::Clicked, 10).size(), 1u);

  // Nothing the log wrote carries the shared key or a signature. A request's
  // line is written once its answer has gone out, so the last one may trail.
  std::string log = server->LogText();
  // Waits up to 5 seconds (500 times 10 ms) for the last request's line. Searching for the key
  // before that could pass merely because the line was not written yet.
  for (int i = 0; i < 500 && log.find("notificationClicked") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    log = server->LogText();
  }
  EXPECT_EQ(log.find(kTestKey), std::string::npos);
  EXPECT_EQ(log.find("apiKey"), std::string::npos);
  EXPECT_NE(log.find("\"action\":\"notificationClicked\""), std::string::npos);
}

TEST_P(ProtocolClient, LowerScoresDoNotReplaceTheBest) {
  GetJson(UpdateScoreRequest(kTestKey, "p", 300));
  // An upload is answered with the stored best and not with the score just sent: 120 and 0 both
  // get 300 back.
  EXPECT_EQ(GetJson(UpdateScoreRequest(kTestKey, "p", 120)), (Json{{"result", {{"score", 300}}}}));
  EXPECT_EQ(GetJson(UpdateScoreRequest(kTestKey, "p", 0)), (Json{{"result", {{"score", 300}}}}));
  // A player who uploads before logging in appears without a name until then.
  EXPECT_EQ(GetJson(GetPersonalScoreRequest(kTestKey, "p"))["result"]["first_name"], "");
  GetJson(LoginRequest(kTestKey, "p", "Pat", ""));
  // The login after the upload fills in the name and must leave the earlier score of 300 alone.
  Json own = GetJson(GetPersonalScoreRequest(kTestKey, "p"));
  EXPECT_EQ(own["result"]["first_name"], "Pat");
  EXPECT_EQ(own["result"]["score"], "300");
}

// The page and the own line are the bytes a JSON library would write for the
// same tree (members sorted, UTF-8 kept, control characters escaped), for
// names no well-behaved client sends: the game's own parser reads them.
TEST_P(ProtocolClient, TrickyNamesKeepTheAnswerLayout) {
  // How a name gets in: over the wire, or only written to the storage
  // directly (control bytes are refused on the wire; PostgreSQL holds neither
  // NUL nor broken UTF-8).
  enum class Way { Wire, Storage, SqliteStorage };
  struct Case {
    const char* id;
    std::string firstName;
    Way way;
  };
  // The Turkish name is cut into several literals because a hex escape swallows every hex digit
  // after it: "\x87a" would be read as one escape. The name with a NUL passes its length, 3, since
  // the string would otherwise end after "a".
  const std::vector<Case> cases = {
      {"quote", "Al \"Eggs\" O'Neil", Way::Wire},
      {"slash", "back\\slash / and \\\"both\\\"", Way::Wire},
      {"turkish",
       "\xc3\x87"
       "a\xc4\x9f"
       "r\xc4\xb1 \xf0\x9f\xa5\x9a \xe2\x82\xac",
       Way::Wire},
      {"html", "<b>&amp;</b>", Way::Wire},
      {"empty", "", Way::Wire},
      {"controls", "tab\there\nnl\rcr\b\f\x01\x1fz\x7f", Way::Storage},
      {"nul", std::string("a\0b", 3), Way::SqliteStorage},
      {"broken", "ok\xff\xc3(\xe2\x82", Way::SqliteStorage},
  };
  const bool sqlite = std::string(GetParam().name) == "Sqlite";
  // Scores count down from 1000 without ties, so the board's order is the order of storing and
  // each row's rank is its place in expectedRows plus one.
  std::int32_t score = 1000;
  Json expectedRows = Json::array();
  // Holds pointers into cases, which stays valid because that vector is const and never
  // reallocates.
  std::vector<const Case*> stored;
  for (const Case& c : cases) {
    // PostgreSQL therefore runs six of the eight cases, and the row counts below follow stored,
    // not cases.
    if (c.way == Way::SqliteStorage && !sqlite) {
      continue;
    }
    stored.push_back(&c);
    if (c.way == Way::Wire) {
      GetJson(LoginRequest(kTestKey, c.id, c.firstName, "Last"));
    } else {
      server->storage().Login(c.id, c.firstName, "Last");
    }
    GetJson(UpdateScoreRequest(kTestKey, c.id, score));
    expectedRows.push_back({{"id", c.id},
                            {"first_name", c.firstName},
                            {"score", std::to_string(score)},
                            {"ordering", std::to_string(expectedRows.size() + 1)},
                            {"verified", false}});
    --score;
  }
  // No indentation, and UTF-8 is kept instead of escaped. The replace handler turns invalid bytes
  // into U+FFFD; the default one would throw on the "broken" name.
  auto dump = [](const Json& tree) {
    return tree.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  auto page = server->Get(GetAllScoresRequest(kTestKey, 0, 20));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, dump(Json{{"result", expectedRows}}));
  // A hand-written start of the page, so the check does not rest on the JSON library alone. It
  // also shows the members sorted by name.
  const std::string first =
      R"({"result":[{"first_name":"Al \"Eggs\" O'Neil","id":"quote","ordering":"1","score":"1000",)"
      R"("verified":false},)";
  EXPECT_EQ(page->body.substr(0, first.size()), first);
  EXPECT_NE(page->body.find(R"("first_name":"tab\there\nnl\rcr\b\f\u0001\u001fz)"
                            "\x7f\""),
            std::string::npos)
      << page->body;
  EXPECT_EQ(ReadLeaderboardPage(page->body).size(), stored.size());

  // stored and expectedRows were filled in the same pass, so index i means the same player in
  // both.
  for (std::size_t i = 0; i < stored.size(); ++i) {
    auto own = server->Get(GetPersonalScoreRequest(kTestKey, stored[i]->id));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->body, dump(Json{{"result", expectedRows[i]}})) << stored[i]->id;
  }
  // A page past the end is an empty list, not a missing one.
  auto past = server->Get(GetAllScoresRequest(kTestKey, 100, 10));
  ASSERT_TRUE(past);
  EXPECT_EQ(past->body, R"({"result":[]})");
}

TEST_P(ProtocolClient, UnknownPlayerAndEmptyBoard) {
  EXPECT_EQ(GetJson(GetAllScoresRequest(kTestKey, 0, 10)), (Json{{"result", Json::array()}}));
  // The second argument is the status to expect: a missing player is a 404 with an error, whereas
  // an empty board is a normal answer with an empty list.
  Json unknown = GetJson(GetPersonalScoreRequest(kTestKey, "nobody"), 404);
  EXPECT_TRUE(unknown.contains("error"));
  EXPECT_EQ(GetJson(GetNotificationsRequest(kTestKey, "1:2:3:4")),
            (Json{{"result", Json::array()}}));
}

TEST_P(ProtocolClient, ProfilePicturesAreStableIdenticons) {
  auto first = server->Get("/avatars/ann-1.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("Content-Type"), "image/png");
  // These eight bytes are the signature that opens every PNG file.
  EXPECT_EQ(first->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The picture depends on the id: asking again gives identical bytes, another id gives different
  // ones.
  EXPECT_EQ(server->Get("/avatars/ann-1.png")->body, first->body);
  EXPECT_NE(server->Get("/avatars/bo-2.png")->body, first->body);

  Json lookup = GetJson("/ann-1/picture?g&width=90&height=90&redirect=false");
  std::string url = lookup["data"]["url"];
  // Compares only the end of the URL, which leaves the scheme, host and port before it open.
  EXPECT_TRUE(url.ends_with("/avatars/ann-1.png")) << url;
  EXPECT_EQ(lookup["data"]["width"], 90);
}

// Runs every test above twice, once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, ProtocolClient,
                         ::testing::Values(SqliteEngine(), PostgresEngine()), EngineName);

}  // namespace
}  // namespace eggfall::backend::testing
