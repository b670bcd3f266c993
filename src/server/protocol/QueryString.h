#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eggfall {

// Bounds on a query before any of it is decoded or looked at. They are far
// above what the game sends and low enough that a hostile query costs little.
struct QueryLimits {
  std::size_t maxQueryBytes = 2048;
  std::size_t maxParameters = 16;
};

struct QueryParameter {
  std::string key;    // decoded
  std::string value;  // decoded, valid UTF-8
};

// A query split at "&" and "=" and percent-decoded. `error` is empty when the
// whole query was usable; otherwise it says why not and `parameters` is empty.
struct ParsedQuery {
  std::vector<QueryParameter> parameters;
  std::string error;

  bool ok() const { return error.empty(); }
  // The value of `key`, or nullptr when it is absent.
  const std::string* Find(std::string_view key) const;
};

// Splits and decodes `rawQuery` (the part after "?", not yet decoded). Refused:
// a query or parameter count over the limits, a broken %-escape, a key or value
// that is not UTF-8, an empty key, and any key given twice (a repeated key
// would leave open which of its values was signed). Empty pieces ("a=1&&b=2")
// are skipped; a piece without "=" is a key with an empty value.
ParsedQuery ParseQuery(std::string_view rawQuery, const QueryLimits& limits = {});

}  // namespace eggfall
