/*
 * Hashes the id once and spends the digest in order: bytes 0 to 2 pick the colour, byte 3 and
 * seven bits of byte 4 the cells. The small grid is then scaled up into an RGB buffer, which
 * EncodePng turns into the returned picture. No state outlives a call.
 */
#include "Identicon.h"

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "PngEncoder.h"

namespace eggfall::backend {

std::string IdenticonPng(std::string_view playerId) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(playerId.data(), playerId.size(), digest, &length, EVP_md5(), nullptr);

  // Darkish foreground, so it stands out on the light background.
  const std::uint8_t colour[3] = {static_cast<std::uint8_t>(40 + digest[0] % 160),
                                  static_cast<std::uint8_t>(40 + digest[1] % 160),
                                  static_cast<std::uint8_t>(40 + digest[2] % 160)};
  // Above the largest foreground channel, 40 + 159 = 199, so filled cells stay visible.
  const std::uint8_t background = 238;
  constexpr int kCells = 5;
  constexpr int kMargin = 5;
  // (90 - 10) / 5 = 16 exactly; a remainder would widen the right and bottom margins.
  constexpr int kCell = (kIdenticonSize - 2 * kMargin) / kCells;

  bool filled[kCells][kCells];
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Bits 0 to 14: row 2, column 2 gives bit 8, the lowest of digest[4].
      int bit = row * 3 + column;
      bool on = (digest[3 + bit / 8] >> (bit % 8)) & 1;
      filled[row][column] = on;
      filled[row][kCells - 1 - column] = on;
    }
  }

  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kIdenticonSize) * kIdenticonSize * 3,
                                background);
  for (int y = 0; y < kIdenticonSize; ++y) {
    for (int x = 0; x < kIdenticonSize; ++x) {
      int row = (y - kMargin) / kCell;
      int column = (x - kMargin) / kCell;
      // Margin pixels need the y and x tests, since -1 / 16 truncates to cell 0.
      bool inside = y >= kMargin && x >= kMargin && row < kCells && column < kCells;
      if (inside && filled[row][column]) {
        std::size_t at = (static_cast<std::size_t>(y) * kIdenticonSize + x) * 3;
        rgb[at] = colour[0];
        rgb[at + 1] = colour[1];
        rgb[at + 2] = colour[2];
      }
    }
  }
  return EncodePng(kIdenticonSize, kIdenticonSize, rgb);
}

}  // namespace eggfall::backend
