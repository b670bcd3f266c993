// The save file's two layers on their own: the binary stream around the text
// and the record's JSON form.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "game/GameData.h"
#include "game/GameDataJson.h"
#include "game/NrbfString.h"

namespace eggfall {
namespace {

// Takes ints because 0x80 and above would not fit a signed char in braces; the cast keeps the low
// byte. The length comes from the list, so zero bytes stay in the string instead of ending it.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out += static_cast<char>(v);
  return out;
}

// Seventeen bytes of stream header, then the string record's type, 0x06, at index 17 and its
// object id, 1, low byte first, at 18 to 21. The text's length prefix follows at index 22. Tests
// below damage bytes by position, so a change here must be carried over to them.
const std::string kPrefix22 =
    Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00});

TEST(NrbfStringTest, FramesTextWithHeaderLengthPrefixAndEndRecord) {
  struct Case {
    std::size_t length;
    std::string prefix;
  };
  // Lengths around the points where the prefix grows: it carries 7 bits a byte, low bits first,
  // with the top bit set while more follow. 300 is 2 * 128 + 44, so 44 | 0x80 gives 0xAC, and then
  // comes 0x02.
  const std::vector<Case> cases = {
      {0, Bytes({0x00})},         {127, Bytes({0x7F})},         {128, Bytes({0x80, 0x01})},
      {300, Bytes({0xAC, 0x02})}, {16383, Bytes({0xFF, 0x7F})}, {16384, Bytes({0x80, 0x80, 0x01})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'a');
    std::string stream = NrbfString::Write(text);
    EXPECT_EQ(stream.substr(0, 22), kPrefix22);
    EXPECT_EQ(stream.substr(22, c.prefix.size()), c.prefix);
    EXPECT_EQ(stream.substr(22 + c.prefix.size(), c.length), text);
    EXPECT_EQ(stream.size(), 22 + c.prefix.size() + c.length + 1);
    EXPECT_EQ(stream.back(), '\x0B');

    // A filled target shows that Read replaces the text even at length 0, where an empty string
    // would match without being written.
    std::string back = "untouched";
    EXPECT_FALSE(NrbfString::Read(stream, back).has_value());
    EXPECT_EQ(back, text);
  }
}

TEST(NrbfStringTest, RejectsStreamsThatDoNotHoldOneString) {
  const std::string good = NrbfString::Write("{}");
  std::string rootIsClass = good;
  rootIsClass[17] = 0x05;  // ClassWithMembersAndTypes
  std::string otherObjectId = good;
  otherObjectId[18] = 0x02;
  std::string wrongVersion = good;
  wrongVersion[9] = 0x02;
  // Five prefix bytes already hold 35 bits, enough for a 32-bit length, so a sixth must be
  // refused.
  std::string sixBytePrefix = kPrefix22 + Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}) + "x\x0B";
  std::string tooLong = kPrefix22 + Bytes({0x05}) + "{}\x0B";
  // Decodes to 4294967295, which becomes -1 in a signed 32-bit length and could then slip past a
  // plain upper-bound check.
  std::string hugeLength = kPrefix22 + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}) + "{}\x0B";
  std::string noEnd = good.substr(0, good.size() - 1);
  std::string badEnd = good;
  badEnd.back() = 0x0C;

  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"plain JSON text", "{\"highscore\":5}"},
      {"header cut short", good.substr(0, 10)},
      {"no object after header", good.substr(0, 17)},
      {"root is a class", rootIsClass},
      {"root id names another object", otherObjectId},
      {"unknown version", wrongVersion},
      {"length prefix of six bytes", sixBytePrefix},
      {"length past the end", tooLong},
      {"length beyond int32", hugeLength},
      {"no end record", noEnd},
      {"wrong end record", badEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "untouched";
    auto error = NrbfString::Read(c.bytes, text);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    // A reader that assigned the text before checking the end record would fail here in the last
    // two cases.
    EXPECT_EQ(text, "untouched");
  }
}

// Each field differs from that of a new GameData, so one dropped on the way cannot go unnoticed.
// Quotes, backslash, tab, newline and multi-byte characters exercise the escaping.
GameData FullRecord() {
  GameData d;
  d.playerSpeed = 0.35f;
  d.maxHealth = 4;
  d.nonLoggedInId = "0f8fad5b-d9cb-469f-a165-70867728950e";
  d.defaultUserName = "Guest \"Egg\" \\ Catcher";
  d.highscore = 12345;
  d.soundOn = true;
  d.fbAutoLogin = true;
  d.continueTicket = 1;
  d.first_name = "Çağla";
  d.last_name = "Öztürk 🥚";
  d.userId = "10203040";
  d.accessToken = "tab\tnewline\n";
  d.profileBuilt = true;
  d.notificationsANDROID = {
      {true, 7, "Come back!", "Eggs are \"falling\"", "icon_small", "icon_large",
       NotificationTimeFormat::HOURS},
      {false, -2, "", "ünïcödé", "", "", NotificationTimeFormat::YEARS},
  };
  return d;
}

TEST(GameDataJsonTest, WritesEveryKeyInFieldOrderWithoutWhitespace) {
  GameData d = FullRecord();
  d.notificationsANDROID.resize(1);
  EXPECT_EQ(
      GameDataJson::Write(d),
      R"({"playerSpeed":0.35,"maxHealth":4,"nonLoggedInId":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
      R"("defaultUserName":"Guest \"Egg\" \\ Catcher","highscore":12345,"soundOn":true,)"
      R"("fbAutoLogin":true,"continueTicket":1,"first_name":"Çağla","last_name":"Öztürk 🥚",)"
      R"("userId":"10203040","accessToken":"tab\tnewline\n","profileBuilt":true,)"
      R"("notificationsANDROID":[{"isDeletable":true,"id":7,"title":"Come back!",)"
      R"("text":"Eggs are \"falling\"","smallIconId":"icon_small","largeIconId":"icon_large",)"
      R"("timeFormat":3}]})");
  EXPECT_EQ(GameDataJson::Write(GameData()),
            R"({"playerSpeed":0,"maxHealth":0,"nonLoggedInId":"","defaultUserName":"",)"
            R"("highscore":0,"soundOn":false,"fbAutoLogin":false,"continueTicket":3,)"
            R"("first_name":"","last_name":"","userId":"","accessToken":"","profileBuilt":false,)"
            R"("notificationsANDROID":[]})");
}

TEST(GameDataJsonTest, WriteThenApplyGivesBackTheWholeRecord) {
  const GameData original = FullRecord();
  GameData back;
  ASSERT_FALSE(GameDataJson::Apply(GameDataJson::Write(original), back).has_value());
  EXPECT_EQ(back, original);
}

TEST(GameDataJsonTest, PlayerSpeedReadsBackToTheSameFloat) {
  // 0x1.5c87fap-84 is a float whose shortest text rounds to a neighbour when
  // read as a double first.
  const float values[] = {0x1.5c87fap-84f, 0.2f,    0.1f,   1.0f / 3.0f, 0.07f,      123456.789f,
                          FLT_MIN,         FLT_MAX, 1e-45f, -0.125f,     16777217.0f};
  for (float v : values) {
    GameData d;
    d.playerSpeed = v;
    GameData back;
    ASSERT_FALSE(GameDataJson::Apply(GameDataJson::Write(d), back).has_value()) << v;
    EXPECT_EQ(back.playerSpeed, v);
  }
  // The round trips would also pass with 0.20000000298023224, the same float widened to a double;
  // this asks for the short text.
  GameData d;
  d.playerSpeed = 0.2f;
  EXPECT_EQ(GameDataJson::Write(d).substr(0, 19), "{\"playerSpeed\":0.2,");
}

TEST(GameDataJsonTest, MissingKeysKeepTheirValuesAndUnknownKeysAreIgnored) {
  GameData d = FullRecord();
  ASSERT_FALSE(
      GameDataJson::Apply(R"({"soundOn":false,"coins":99,"continueTicket":2})", d).has_value());
  GameData expected = FullRecord();
  expected.soundOn = false;
  expected.continueTicket = 2;
  EXPECT_EQ(d, expected);

  // The notification list is replaced as a whole; a notification missing
  // keys takes the fresh record's values for them.
  ASSERT_FALSE(GameDataJson::Apply(R"({"notificationsANDROID":[{"id":9,"extra":1}]})", d));
  ASSERT_EQ(d.notificationsANDROID.size(), 1u);
  // The record held two notifications before, so finding a single one proves replacement, not
  // merging by position.
  EXPECT_EQ(d.notificationsANDROID[0], (NotificationAndroid{false, 9, "", "", "", "", {}}));
}

TEST(GameDataJsonTest, ABadValueAppliesNothing) {
  // The out-of-range numbers sit close to the limits where they can: 2147483648 is one above the
  // int32 maximum, -2147483649 one below the minimum. 1e300 fits a double but not a float.
  const char* cases[] = {
      "not json at all",
      "[1,2,3]",
      "\"a string\"",
      R"({"highscore":"12"})",
      R"({"highscore":1.5})",
      R"({"highscore":2147483648})",
      R"({"maxHealth":-2147483649})",
      R"({"soundOn":1})",
      R"({"userId":null})",
      R"({"userId":5})",
      R"({"playerSpeed":"fast"})",
      R"({"playerSpeed":1e300})",
      R"({"notificationsANDROID":{}})",
      R"({"notificationsANDROID":[1]})",
      R"({"notificationsANDROID":[{"id":"7"}]})",
      R"({"notificationsANDROID":[{"timeFormat":7}]})",
      R"({"notificationsANDROID":[{"timeFormat":-1}]})",
      // Good keys before and after the bad one must not be applied either.
      R"({"highscore":1,"continueTicket":0,"profileBuilt":"yes","userId":"x"})",
      R"({"highscore":1,"notificationsANDROID":[{"id":1},{"isDeletable":0}]})",
      "{\"first_name\":\"\xC3\x28\"}",  // not UTF-8
      R"({"highscore":1)",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    GameData d = FullRecord();
    auto error = GameDataJson::Apply(text, d);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    // Apply has to be all or nothing: filling fields in place would leave highscore at 1 instead
    // of 12345 when the bad profileBuilt turns up after it.
    EXPECT_EQ(d, FullRecord());
  }
}

TEST(GameDataJsonTest, ByteThatIsNotUtf8IsWrittenAsReplacementCharacter) {
  GameData d;
  // 0xFF never occurs in UTF-8, and Apply refuses text that is not UTF-8, so writing the byte
  // unchanged would make a save that cannot be loaded. It becomes U+FFFD, three bytes long, and
  // the name grows from 3 bytes to 5.
  d.first_name = "A\xFFZ";
  GameData back;
  ASSERT_FALSE(GameDataJson::Apply(GameDataJson::Write(d), back).has_value());
  EXPECT_EQ(back.first_name, "A\xEF\xBF\xBDZ");
}

}  // namespace
}  // namespace eggfall
