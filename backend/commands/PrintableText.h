#pragma once

#include <cstdint>
#include <string>

namespace eggfall::backend {

// How the operator's commands show what came from outside.

// "2026-12-23T17:05:00.123Z" for milliseconds since 1970 UTC.
std::string FormatUtcMs(std::int64_t ms);

// `text` with its control characters (C0, DEL, C1, line and paragraph
// separators, the marks and overrides of text direction) written as \u
// escapes, so that texts from devices, stored by any version of the server,
// cannot act on the terminal or reorder what it shows.
std::string Printable(const std::string& text);

}  // namespace eggfall::backend
