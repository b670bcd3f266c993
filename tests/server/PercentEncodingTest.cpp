/*
 * Pins both directions of the percent codec and the UTF-8 check beside it. Encoding leaves only
 * letters, digits and -._~ bare, and decoding brings back every byte value or yields no value at
 * all.
 */
#include "server/protocol/PercentEncoding.h"

#include <gtest/gtest.h>

namespace eggfall {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(PercentEncode("a&b=c+d e"), "a%26b%3Dc%2Bd%20e");
  EXPECT_EQ(PercentEncode("/?#%"), "%2F%3F%23%25");
  EXPECT_EQ(PercentEncode("\xc3\x87"), "%C3%87");  // Ç as UTF-8
  EXPECT_EQ(PercentEncode(""), "");
}

TEST(PercentDecode, RoundTripsEveryByte) {
  std::string all;
  // The counter is an int so that it can reach 256; byte 0 makes the text carry an embedded NUL,
  // which must survive both ways.
  for (int c = 0; c < 256; ++c) {
    all += static_cast<char>(c);
  }
  EXPECT_EQ(PercentDecode(PercentEncode(all)), all);
}

TEST(PercentDecode, AcceptsBothHexCasesAndPlusAsBlank) {
  EXPECT_EQ(PercentDecode("%c3%87"), "\xc3\x87");
  // A bare plus means a blank, so a real plus survives only as %2B.
  EXPECT_EQ(PercentDecode("a+b"), "a b");
  EXPECT_EQ(PercentDecode("a%2Bb"), "a+b");
}

TEST(PercentDecode, RefusesBrokenEscapes) {
  // In "a%%20" the first percent sign is followed by "%2", not two hex digits, so the valid %20
  // behind it does not help.
  for (const char* broken : {"%", "%4", "abc%", "%zz", "%4g", "a%%20"}) {
    EXPECT_FALSE(PercentDecode(broken).has_value()) << broken;
  }
}

TEST(IsValidUtf8, TellsWellFormedFromMalformed) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xc3\xa7", true},           // ç
      {"\xe2\x82\xac", true},       // €
      {"\xf0\x9f\xa5\x9a", true},   // egg emoji
      {"\xc3", false},              // truncated
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong three-byte
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xff", false},
      {"a\x80", false},  // lone continuation
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
  }
}

}  // namespace
}  // namespace eggfall
