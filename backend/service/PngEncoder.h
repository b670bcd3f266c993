#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eggfall::backend {

// Encodes 8-bit RGB pixels, row by row from the top, as a PNG file.
// `rgb` holds width * height * 3 bytes.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace eggfall::backend
