/*
 * Splits a raw query into decoded key and value pairs, stopping at the first problem. Splitting
 * comes before decoding, so an escaped "&" or "=" stays part of its value.
 */
#include "server/protocol/QueryString.h"

#include "server/protocol/PercentEncoding.h"

namespace eggfall {

const std::string* ParsedQuery::Find(std::string_view key) const {
  for (const QueryParameter& parameter : parameters) {
    if (parameter.key == key) {
      return &parameter.value;
    }
  }
  return nullptr;
}

ParsedQuery ParseQuery(std::string_view rawQuery, const QueryLimits& limits) {
  ParsedQuery parsed;
  // Clears what was gathered so far, so a refused query never exposes some of its parameters.
  auto fail = [&parsed](std::string message) {
    parsed.parameters.clear();
    parsed.error = std::move(message);
    return parsed;
  };
  if (rawQuery.size() > limits.maxQueryBytes) {
    return fail("query longer than " + std::to_string(limits.maxQueryBytes) + " bytes");
  }
  std::size_t position = 0;
  // The <= lets an empty query or a trailing "&" produce one last empty piece, which is skipped.
  // After the final piece, position is size + 1 and the loop ends.
  while (position <= rawQuery.size()) {
    std::size_t end = rawQuery.find('&', position);
    if (end == std::string_view::npos) {
      end = rawQuery.size();
    }
    std::string_view piece = rawQuery.substr(position, end - position);
    position = end + 1;
    if (piece.empty()) {
      continue;
    }
    // Only the first "=" splits, so "a=b=c" has the value "b=c".
    std::size_t equals = piece.find('=');
    std::string_view rawKey = piece.substr(0, equals);
    std::string_view rawValue =
        equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    auto key = PercentDecode(rawKey);
    auto value = PercentDecode(rawValue);
    if (!key || !value) {
      return fail("malformed percent-escape in query");
    }
    if (key->empty()) {
      return fail("query parameter without a key");
    }
    if (!IsValidUtf8(*key) || !IsValidUtf8(*value)) {
      // An undecodable key is shown as "?" to keep the message itself valid UTF-8.
      return fail("query parameter '" + (IsValidUtf8(*key) ? *key : std::string("?")) +
                  "' is not valid UTF-8");
    }
    // Compares decoded keys, so "a=1&%61=2" counts as a repeat.
    if (parsed.Find(*key) != nullptr) {
      return fail("query key '" + *key + "' given more than once");
    }
    if (parsed.parameters.size() == limits.maxParameters) {
      return fail("more than " + std::to_string(limits.maxParameters) + " query parameters");
    }
    parsed.parameters.push_back({std::move(*key), std::move(*value)});
  }
  return parsed;
}

}  // namespace eggfall
