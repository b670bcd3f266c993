/*
 * Translates between raw bytes and URL query components, and checks decoded bytes for well-formed
 * UTF-8. Encoding and decoding work byte by byte and know nothing of characters, which is why the
 * UTF-8 check is a separate step to run after decoding.
 */
#include "server/protocol/PercentEncoding.h"

namespace eggfall {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::string PercentEncode(std::string_view value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size() * 3);
  // Taking each byte as unsigned keeps c >> 4 within 0..15 as an index. The bytes C3 A9 become
  // "%C3%A9", and a "+" becomes "%2B", so decoding does not turn it into a blank.
  for (unsigned char c : value) {
    if (IsUnreserved(c)) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kDigits[c >> 4];
      encoded += kDigits[c & 0x0f];
    }
  }
  return encoded;
}

std::optional<std::string> PercentDecode(std::string_view component) {
  std::string decoded;
  decoded.reserve(component.size());
  for (std::size_t i = 0; i < component.size(); ++i) {
    char c = component[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: "%4" has size 2 and is refused, while "%41" has size
      // 3 and gives 4 * 16 + 1 = 65, "A".
      if (i + 2 >= component.size()) {
        return std::nullopt;
      }
      int high = HexValue(component[i + 1]);
      int low = HexValue(component[i + 2]);
      if (high < 0 || low < 0) {
        return std::nullopt;
      }
      decoded += static_cast<char>(high * 16 + low);
      // Skips the two digits; the loop steps past the third character.
      i += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned int codePoint;
    // Starting at C2 leaves out C0 and C1, which could only begin overlong forms. Stray
    // continuation bytes and leads above F4 reach the final else.
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
      codePoint = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      codePoint = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      codePoint = c & 0x07;
    } else {
      return false;
    }
    if (i + length > n) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xc0) != 0x80) {
        return false;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 2 to 130 to 8364, which is
      // U+20AC.
      codePoint = (codePoint << 6) | (next & 0x3f);
    }
    // The lead byte alone cannot rule these out: E0 80 80 yields 0, ED A0 80 yields the surrogate
    // D800, and F4 90 80 80 yields 110000.
    if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000) ||
        (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace eggfall
