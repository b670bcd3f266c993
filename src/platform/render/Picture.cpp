/*
 * Turns PNG or JPEG bytes into RGBA pixels and cuts rectangles out of the result. DecodePicture
 * reads the declared dimensions with its own small header parsers, so an oversized image is
 * refused before the decoder allocates for it. Each refusal returns a null picture with a reason;
 * success returns an empty reason.
 */
#include "platform/render/Picture.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

// The decoder is compiled here, for PNG and JPEG from memory only: the
// picture is decoded the same way by every backend, headless ones included.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace eggfall {

namespace {

struct Size {
  long width = 0;
  long height = 0;
};

// Reads `bytes` bytes, highest first: 0x01 0x02 gives 258. There is no bounds check, so callers
// test the size before calling.
long BigEndian(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  long value = 0;
  for (int i = 0; i < bytes; ++i)
    value = (value << 8) | b[at + i];
  return value;
}

// The dimensions a PNG declares in its header chunk.
std::optional<Size> PngSize(const std::vector<std::uint8_t>& b) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height (4),
  // which keeps the reads at 16 and 20 in range.
  if (b.size() < 24 || !std::equal(kSignature, kSignature + 8, b.begin()))
    return std::nullopt;
  if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
    return std::nullopt;
  return Size{BigEndian(b, 16, 4), BigEndian(b, 20, 4)};
}

// The dimensions in a JPEG's first start-of-frame segment.
std::optional<Size> JpegSize(const std::vector<std::uint8_t>& b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
    return std::nullopt;
  // Walks the segments that follow the two-byte start marker.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF)
      return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone; reading a length after them would take the next marker's bytes
    // for one.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    const long length = BigEndian(b, at + 2, 2);
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2)
      return std::nullopt;
    // C4, C8 and CC lie within the range but do not start a frame.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // After marker and length come one precision byte, the height at 5 and the width at 7, so
      // nine bytes are needed.
      if (at + 9 > b.size())
        return std::nullopt;
      return Size{BigEndian(b, at + 7, 2), BigEndian(b, at + 5, 2)};
    }
    // A length that points past the end stops the loop, and the size is reported as unknown.
    at += 2 + static_cast<std::size_t>(length);
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<const Picture> Picture::Region(int x, int y, int w, int h) const {
  // Clips by corners: x = -10 with w = 50 keeps columns 0 to 39, so the result can be smaller than
  // asked for.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  if (x1 <= x0 || y1 <= y0)
    return nullptr;
  auto out = std::make_shared<Picture>();
  out->width = x1 - x0;
  out->height = y1 - y0;
  out->rgba.resize(static_cast<std::size_t>(out->width) * out->height * 4);
  // Rows are stored from the top; y counts from the bottom.
  for (int row = 0; row < out->height; ++row) {
    // In a picture 100 high, y = 0 and h = 30 give y1 = 30, so the rows copied are 70 to 99, the
    // bottom ones.
    const int sourceRow = height - y1 + row;
    const std::uint8_t* from = rgba.data() + (static_cast<std::size_t>(sourceRow) * width + x0) * 4;
    std::copy(from, from + out->width * 4,
              out->rgba.data() + static_cast<std::size_t>(row) * out->width * 4);
  }
  return out;
}

DecodedPicture DecodePicture(const std::vector<std::uint8_t>& bytes, const PictureLimits& limits) {
  if (bytes.empty())
    return {nullptr, "no picture data"};
  if (bytes.size() > limits.maxBytes)
    return {nullptr, "picture file of " + std::to_string(bytes.size()) +
                         " bytes is over the limit of " + std::to_string(limits.maxBytes)};
  std::optional<Size> size = PngSize(bytes);
  if (!size)
    size = JpegSize(bytes);
  if (!size)
    return {nullptr, "not a PNG or JPEG picture"};
  if (size->width <= 0 || size->height <= 0 || size->width > limits.maxSide ||
      size->height > limits.maxSide)
    return {nullptr, "picture of " + std::to_string(size->width) + " x " +
                         std::to_string(size->height) + " pixels is outside the limit of " +
                         std::to_string(limits.maxSide) + " x " + std::to_string(limits.maxSide)};
  // The decoder counts bytes in an int.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return {nullptr, "picture file too large to decode"};
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds; `channels` only receives the file's own
  // count. The deleter frees the pixels on every return path.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4),
      stbi_image_free);
  if (!pixels)
    return {nullptr, "the picture could not be decoded"};
  // The decoder's dimensions size the copy below, so they are held to the limits too, not just
  // those from the header parsers.
  if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide)
    return {nullptr, "the decoded picture has an unusable size"};
  auto picture = std::make_shared<Picture>();
  picture->width = w;
  picture->height = h;
  picture->rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4);
  return {std::move(picture), ""};
}

}  // namespace eggfall
