#include "PrintableText.h"

#include <cstdio>
#include <ctime>

namespace eggfall::backend {

std::string FormatUtcMs(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char full[48];
  std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms % 1000));
  return full;
}

std::string Printable(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    auto next = [&](std::size_t k) {
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    unsigned code = 0;
    std::size_t length = 0;
    if (c < 0x20 || c == 0x7f) {
      code = c;
      length = 1;
    } else if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {
      code = next(1);
      length = 2;
    } else if (c == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {
      code = next(2) == 0xa8 ? 0x2028 : 0x2029;
      length = 3;
    } else if (c == 0xe2 && ((next(1) == 0x80 && ((next(2) >= 0xaa && next(2) <= 0xae) ||
                                                  next(2) == 0x8e || next(2) == 0x8f)) ||
                             (next(1) == 0x81 && next(2) >= 0xa6 && next(2) <= 0xa9))) {
      // Direction marks, embeddings, overrides and isolates: one in a user
      // id would turn the rest of its line around on a terminal that
      // honours them (a score read backwards, a column moved).
      code = 0x2000 | (next(1) & 0x3f) << 6 | (next(2) & 0x3f);
      length = 3;
    } else if (c == 0xd8 && next(1) == 0x9c) {
      code = 0x061c;  // the Arabic letter mark, the same kind of mark
      length = 2;
    }
    if (length == 0) {
      shown += text[i];
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    shown += escape;
    i += length - 1;
  }
  return shown;
}

}  // namespace eggfall::backend
