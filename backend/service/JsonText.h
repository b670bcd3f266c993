#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eggfall::backend {

// Answers the game reads on every screen are written straight into one text
// instead of through a JSON tree: the same bytes the tree would dump (UTF-8
// kept as it is, control characters escaped, invalid UTF-8 replaced by
// U+FFFD), at a fraction of the allocations.

// Appends `text` as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view text);

// Appends one leaderboard line:
// {"first_name":..,"id":..,"ordering":"..","score":"..","verified":true|false}.
// The game reads the first four as text, so the score and the rank go out as
// strings; "verified" (a JSON boolean) says the shown score was reached by a
// replayed, non-bot run.
void AppendRankedRowJson(std::string& out, std::string_view id, std::string_view firstName,
                         std::int32_t score, std::int64_t rank, bool verified);

}  // namespace eggfall::backend
