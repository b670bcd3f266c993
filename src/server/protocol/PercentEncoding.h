#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eggfall {

// Encodes `value` as a URL query component: the RFC 3986 unreserved
// characters (A-Z a-z 0-9 - . _ ~) stay, every other byte becomes %XX with
// upper-case hex. The value is taken as UTF-8 bytes.
std::string PercentEncode(std::string_view value);

// Decodes a query component: %XX (either case) becomes its byte and "+"
// becomes a blank, as HTML forms and many HTTP stacks send it. A "%" not
// followed by two hex digits makes the whole component invalid (nullopt).
// The result is raw bytes; check it with IsValidUtf8 when text is expected.
std::optional<std::string> PercentDecode(std::string_view component);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace eggfall
