#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eggfall {

// Plain decimal: a leading "-" when negative, no sign otherwise, no leading
// zeros, no grouping. This is how every integer travels in a request.
std::string FormatInteger(std::int32_t value);

// Accepts exactly the form FormatInteger writes (so "007", "+5", "-0", " 5"
// and anything outside 32 bits are refused). The server uses it, so that a
// value has one spelling and one signature.
std::optional<std::int32_t> ParseCanonicalInteger(std::string_view text);

// The game's reading of an integer member: optional surrounding blanks, an
// optional sign, decimal digits (leading zeros allowed), 32-bit range.
std::optional<std::int32_t> ReadIntegerText(std::string_view text);

}  // namespace eggfall
