/*
 * Checks how server answers become typed values. ParseAnswer gives a document from which single
 * fields are read as text, integer, boolean or time unit, and the readers for login, leaderboard
 * and notifications take a whole answer body. An answer may carry the same value as a JSON number
 * or as a quoted string, and both have to read alike. A value that cannot be read gives an empty
 * result, not a made-up default, while missing texts become empty strings.
 */
#include "server/protocol/AnswerReader.h"

#include <gtest/gtest.h>

namespace eggfall {
namespace {

TEST(AnswerReader, TextReadsKeepTheCharactersThatStandInTheAnswer) {
  auto answer = ParseAnswer(
      R"({"s":"007","i":-12,"f":1.50,"e":1e2,"t":true,"n":null,"o":{},"big":12345678901234567890123})");
  ASSERT_TRUE(answer);
  struct Case {
    const char* key;
    const char* text;
  };
  // Numbers keep their spelling: "1.50" keeps its last zero, "1e2" is not expanded, and the
  // 23-digit value would not fit a 64-bit integer. An object and an absent key both read as empty
  // text, while null reads as the word.
  const Case cases[] = {{"s", "007"}, {"i", "-12"},   {"f", "1.50"},
                        {"e", "1e2"}, {"t", "true"},  {"n", "null"},
                        {"o", ""},    {"absent", ""}, {"big", "12345678901234567890123"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(*answer, c.key), c.text) << c.key;
  }
}

TEST(AnswerReader, IntegerBooleanAndUnitReadingRules) {
  auto answer = ParseAnswer(R"({"a":" 42 ","b":"-7","c":42,"d":"4.0","e":"2147483648","f":"x",
      "t1":"TRUE","t2":" false ","t3":true,"t4":"yes",
      "u1":"HOURS","u2":"3","u3":"hours","u4":"MILLISECONDS","u5":9})");
  ASSERT_TRUE(answer);
  EXPECT_EQ(ReadInteger(*answer, "a"), 42);
  EXPECT_EQ(ReadInteger(*answer, "b"), -7);
  EXPECT_EQ(ReadInteger(*answer, "c"), 42);
  // Only whole numbers that fit 32 bits are read. "4.0" is refused although its value is whole,
  // and 2147483648 is one above the largest signed value.
  EXPECT_FALSE(ReadInteger(*answer, "d"));
  EXPECT_FALSE(ReadInteger(*answer, "e"));
  EXPECT_FALSE(ReadInteger(*answer, "f"));
  EXPECT_FALSE(ReadInteger(*answer, "absent"));
  EXPECT_EQ(ReadBoolean(*answer, "t1"), true);
  // Comparing with false asks for a value that was read and is false. The EXPECT_FALSE on "yes"
  // below asks for no value at all.
  EXPECT_EQ(ReadBoolean(*answer, "t2"), false);
  EXPECT_EQ(ReadBoolean(*answer, "t3"), true);
  EXPECT_FALSE(ReadBoolean(*answer, "t4"));
  EXPECT_EQ(ReadTimeUnit(*answer, "u1"), TimeUnit::HOURS);
  // A unit can come by name or by number, and 3 means HOURS. Names are matched with their case,
  // unlike the booleans above.
  EXPECT_EQ(ReadTimeUnit(*answer, "u2"), TimeUnit::HOURS);
  EXPECT_FALSE(ReadTimeUnit(*answer, "u3"));
  EXPECT_FALSE(ReadTimeUnit(*answer, "u4"));
  // Any number is accepted as a unit, even one without a name, so callers have to check
  // IsKnownTimeUnit before they use the result.
  auto outOfRange = ReadTimeUnit(*answer, "u5");
  ASSERT_TRUE(outOfRange);
  EXPECT_FALSE(IsKnownTimeUnit(*outOfRange));
}

TEST(AnswerReader, LoginScoreNeedsAReadableInteger) {
  EXPECT_EQ(ReadLoginScore(R"({"result":{"score":120}})"), 120);
  EXPECT_EQ(ReadLoginScore(R"({"result":{"score":"120"}})"), 120);
  EXPECT_FALSE(ReadLoginScore(R"({"result":{}})"));
  EXPECT_FALSE(ReadLoginScore("<html>"));
  EXPECT_FALSE(ReadLoginScore(""));
}

TEST(AnswerReader, LeaderboardPageAndOwnLine) {
  auto rows = ReadLeaderboardPage(
      R"({"result":[{"id":"a","first_name":"Ann","score":"0100","ordering":"1"},
                    {"id":"b","first_name":"Bo","score":90,"ordering":2},{}]})");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].score, "0100");
  EXPECT_EQ(rows[1].ordering, "2");
  // An empty element still takes its place as a row with empty texts, so the rows keep the
  // positions of the answer.
  EXPECT_EQ(rows[2].id, "");
  EXPECT_TRUE(ReadLeaderboardPage(R"({"error":"x"})").empty());
  EXPECT_TRUE(ReadLeaderboardPage("not json").empty());

  auto own = ReadOwnLine(R"({"result":{"id":"a","first_name":"Ann","score":"5","ordering":"3"}})");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->ordering, "3");
  // Unlike a page, an own line without a result is still returned, with all its texts empty.
  auto empty = ReadOwnLine(R"({})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->firstName, "");
  EXPECT_EQ(empty->ordering, "");
}

TEST(AnswerReader, NotificationListStopsAtTheFirstUnreadableElement) {
  auto list = ReadNotificationList(R"({"result":[
    {"id":7,"title_en":"Hi","desc_en":"d","title_tr":"Selam","desc_tr":"a","time_format":"HOURS",
     "time":2,"s_icon":"s","l_icon":"l","isDeletable":false},
    {"id":"3","time_format":"4","time":"1","isDeletable":"True"},
    {"id":4,"time_format":"DAYS","time":"soon","isDeletable":true},
    {"id":5,"time_format":"DAYS","time":1,"isDeletable":true}]})");
  // The third entry's time, "soon", is not an integer, so reading ends there. The two entries
  // before it are kept, and the fourth is dropped although it is readable.
  EXPECT_FALSE(list.complete);
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].titleTr, "Selam");
  EXPECT_EQ(list.entries[0].timeFormat, TimeUnit::HOURS);
  EXPECT_FALSE(list.entries[0].isDeletable);
  // The quoted number "4" stands for DAYS, just as the quoted "True" counts as a boolean.
  EXPECT_EQ(list.entries[1].timeFormat, TimeUnit::DAYS);
  EXPECT_TRUE(list.entries[1].isDeletable);
  EXPECT_EQ(list.entries[1].titleEn, "");

  EXPECT_TRUE(ReadNotificationList(R"({})").entries.empty());
}

}  // namespace
}  // namespace eggfall
