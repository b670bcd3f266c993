// Decoding run-time pictures: the size limits come before any pixel.
#include "platform/render/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace eggfall {
namespace {

// Builds only the start of a file, with no pixel data after it, so decoding fails even for a
// permitted size. Width and height go in high byte first: 4097 becomes 0, 0, 16, 1.
std::vector<std::uint8_t> PngHeader(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8)
      b.push_back(static_cast<std::uint8_t>(v >> shift));
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

std::vector<std::uint8_t> JpegHeader(std::uint16_t w, std::uint16_t h) {
  // SOI, an APP0 segment, then a baseline start-of-frame.
  std::vector<std::uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC0, 0, 11, 8};
  // Height comes before width here, the reverse of the PNG header. A height of 5000 is written as
  // 19, 136.
  b.insert(b.end(),
           {static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w), 1, 1, 0x11, 0});
  return b;
}

TEST(Picture, HeadersOverTheLimitAreRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  // None of these inputs holds pixels, so a limit error rather than a decoding error shows that
  // the size was checked first. A zero width counts as outside the limit too.
  const Case cases[] = {
      {"png wide", PngHeader(4097, 1), "outside the limit"},
      {"png huge", PngHeader(100000, 100000), "outside the limit"},
      {"png empty", PngHeader(0, 5), "outside the limit"},
      {"jpeg tall", JpegHeader(10, 5000), "outside the limit"},
      {"png in limits but broken", PngHeader(90, 90), "could not be decoded"},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a PNG or JPEG"},
      {"nothing", {}, "no picture data"},
  };
  for (const Case& c : cases) {
    DecodedPicture d = DecodePicture(c.bytes);
    EXPECT_FALSE(d.picture) << c.name;
    EXPECT_NE(d.error.find(c.error), std::string::npos) << c.name << ": " << d.error;
  }
  PictureLimits small;
  // The 33-byte header exceeds 10 bytes while its 1 by 1 size is fine, so only the byte limit can
  // refuse it.
  small.maxBytes = 10;
  EXPECT_NE(DecodePicture(PngHeader(1, 1), small).error.find("over the limit"), std::string::npos);
}

TEST(Picture, RegionsCountFromTheLowerLeftAndClip) {
  Picture p;
  p.width = 3;
  p.height = 2;
  // Rows from the top: value = 10 * row-from-bottom + x.
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c)
        p.rgba.push_back(static_cast<std::uint8_t>(10 * (1 - row) + x));
  // Starts at x = 1 in the bottom row, whose values are 0, 1, 2. The requested width of 90 is cut
  // to the two pixels left.
  auto r = p.Region(1, 0, 90, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width, 2);
  EXPECT_EQ(r->height, 1);
  EXPECT_EQ(r->rgba[0], 1);
  // Four bytes make a pixel, so index 4 is the second pixel's first channel.
  EXPECT_EQ(r->rgba[4], 2);
  auto whole = p.Region(0, 0, 90, 90);
  ASSERT_TRUE(whole);
  // Only the region's origin counts from below; the copied rows still run from the top.
  EXPECT_EQ(whole->rgba, p.rgba);
  // A corner beyond the picture leaves nothing after clipping, which gives no region rather than
  // an empty one.
  EXPECT_FALSE(p.Region(5, 5, 2, 2));
}

}  // namespace
}  // namespace eggfall
