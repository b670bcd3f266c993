#include "JsonText.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "server/protocol/PercentEncoding.h"

namespace eggfall::backend {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii && !IsValidUtf8(text)) {
    // Rare (names are checked on the way in); the tree's own replacement
    // rules are subtle, so let it write this one.
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      continue;
    }
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

void AppendRankedRowJson(std::string& out, std::string_view id, std::string_view firstName,
                         std::int32_t score, std::int64_t rank, bool verified) {
  // Members in the order the tree dumped them (its objects sort by key).
  out += "{\"first_name\":";
  AppendJsonString(out, firstName);
  out += ",\"id\":";
  AppendJsonString(out, id);
  out += ",\"ordering\":\"";
  AppendInteger(out, rank);
  out += "\",\"score\":\"";
  AppendInteger(out, score);
  out += verified ? "\",\"verified\":true}" : "\",\"verified\":false}";
}

}  // namespace eggfall::backend
