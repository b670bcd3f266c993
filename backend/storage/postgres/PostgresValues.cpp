/*
 * Turns result rows into player values by column position, and id lists into one array parameter;
 * a query's column order must match the indexes here.
 */
#include "PostgresValues.h"

#include <pqxx/pqxx>

namespace eggfall::backend {

PlayerKey KeyOf(const pqxx::row& row) {
  return {static_cast<std::uint32_t>(row[0].as<std::int64_t>()), row[1].as<std::int32_t>(),
          row[2].as<std::int64_t>()};
}

Player PlayerOf(const pqxx::row& row) {
  return {KeyOf(row), row[3].as<std::string>(), row[4].as<std::string>(), row[5].as<std::string>(),
          row[6].as<std::int32_t>()};
}

std::string TextArray(const std::vector<std::string_view>& texts) {
  std::string array = "{";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The texts a"b and c give {"a\"b","c"}; an empty list gives {}.
    array += i ? ",\"" : "\"";
    for (char c : texts[i]) {
      if (c == '"' || c == '\\') {
        array += '\\';
      }
      array += c;
    }
    array += '"';
  }
  return array + "}";
}

}  // namespace eggfall::backend
