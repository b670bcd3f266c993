/*
 * Writes an RGB pixel buffer as a complete PNG in memory: the rows are gathered with their filter
 * bytes, deflated in one go with zlib and wrapped in three chunks after the signature.
 */
#include "PngEncoder.h"

#include <zlib.h>

#include <stdexcept>

namespace eggfall::backend {
namespace {

// Most significant byte first, as PNG wants its integers: 258 becomes 00 00 01 02.
void PutU32(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

// The length counts the data alone, while the CRC covers the type and the data. `type` must have
// at least four characters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutU32(out, static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) {
    throw std::invalid_argument("EncodePng: pixel buffer does not match the size");
  }
  // Each row starts with filter type 0 (none).
  std::string raw;
  // One extra byte a row for the filter type: a 2 x 2 image takes 2 * (2 * 3 + 1) = 14 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * width * 3,
               static_cast<std::size_t>(width) * 3);
  }
  // compressBound gives the worst case, so the buffer is large enough; compress2 then overwrites
  // packedSize with the length really used, and the rest is cut off below.
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK) {
    throw std::runtime_error("EncodePng: deflate failed");
  }
  packed.resize(packedSize);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header += static_cast<char>(8);  // bits per channel
  header += static_cast<char>(2);  // truecolour RGB
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace eggfall::backend
