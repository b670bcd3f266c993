/*
 * Converts between 32-bit integers and decimal text. The strict and the lenient reader differ only
 * in the spellings they let through: each strips the sign, then leaves digit and range checks to
 * ParseDigits.
 */
#include "server/protocol/IntegerText.h"

#include <charconv>

namespace eggfall {
namespace {

// A fixed set, so the result does not depend on the locale.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::optional<std::int32_t> ParseDigits(std::string_view digits, bool negative) {
  if (digits.empty()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
    // 2147483648 is the magnitude of INT32_MIN. Stopping beyond it keeps the 64-bit value from
    // overflowing on long input; the later range check accepts it with a minus sign and refuses it
    // without.
    if (value > 2147483648LL) {
      return std::nullopt;
    }
  }
  if (negative) {
    value = -value;
  }
  if (value > INT32_MAX || value < INT32_MIN) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string FormatInteger(std::int32_t value) {
  return std::to_string(value);
}

std::optional<std::int32_t> ParseCanonicalInteger(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0') ||
      (negative && digits == "0")) {
    return std::nullopt;
  }
  return ParseDigits(digits, negative);
}

std::optional<std::int32_t> ReadIntegerText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // One sign at most has been removed, so "+-5" and "- 5" fail here.
  return ParseDigits(text, negative);
}

}  // namespace eggfall
