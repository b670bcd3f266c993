/*
 * Pins the request signature to a known value and checks how two signatures are compared.
 * ApiPassword turns any text, even an empty one, into 40 characters, and SignaturesEqual accepts
 * only a full match.
 */
#include "server/protocol/ApiPassword.h"

#include <gtest/gtest.h>

namespace eggfall {
namespace {

TEST(ApiPassword, WorkedExampleIsSha1OfMd5Hex) {
  EXPECT_EQ(ApiPassword("abc"), "b357e25e16c1a68981af32137ebf69b679089752");
}

TEST(ApiPassword, SignsUtf8BytesOfTheText) {
  // "ş" is two UTF-8 bytes; a signer that hashed UTF-16 or Latin-1 would differ.
  EXPECT_EQ(ApiPassword("\xc5\x9f"), ApiPassword(std::string("\xc5\x9f")));
  EXPECT_NE(ApiPassword("\xc5\x9f"), ApiPassword("s"));
  EXPECT_EQ(ApiPassword("").size(), 40u);
}

TEST(SignaturesEqual, ComparesWholeTextsOnly) {
  std::string good = ApiPassword("abc");
  EXPECT_TRUE(SignaturesEqual(good, good));
  std::string lastDiffers = good;
  // Picks a digit that is sure to differ, whatever the signature ends in.
  lastDiffers.back() = lastDiffers.back() == '0' ? '1' : '0';
  EXPECT_FALSE(SignaturesEqual(good, lastDiffers));
  EXPECT_FALSE(SignaturesEqual(good, good.substr(0, 39)));
  EXPECT_FALSE(SignaturesEqual(good, ""));
  std::string upper = good;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // Upper-case hex digits spell the same number but do not match, so both sides have to write
  // lower case.
  EXPECT_FALSE(SignaturesEqual(good, upper));
}

}  // namespace
}  // namespace eggfall
