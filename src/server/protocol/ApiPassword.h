#pragma once

#include <string>
#include <string_view>

namespace eggfall {

// The request signature: the lower-case hex SHA-1 of the lower-case hex MD5 of
// the UTF-8 bytes of `signedText`. Always 40 characters.
std::string ApiPassword(std::string_view signedText);

// Compares two signatures in time that depends only on their lengths, so that a
// caller probing the server learns nothing from how fast a wrong one fails.
bool SignaturesEqual(std::string_view expected, std::string_view given);

// Lower-case hex of raw bytes, two digits per byte.
std::string LowerHex(const unsigned char* bytes, std::size_t count);

}  // namespace eggfall
