#pragma once

#include <pqxx/row>

#include <string>
#include <string_view>
#include <vector>

#include "backend/storage/Storage.h"

namespace eggfall::backend {

// A player key from a row whose first columns are pid, score, reached_seq.
PlayerKey KeyOf(const pqxx::row& row);

// A player from a row of pid, score, reached_seq, id, first_name, last_name,
// verified_score.
Player PlayerOf(const pqxx::row& row);

// A PostgreSQL array literal of texts, sent as one bound parameter: every
// element is quoted, with the two characters that are special inside quotes
// escaped, so no id can end an element early.
std::string TextArray(const std::vector<std::string_view>& texts);

// A PostgreSQL array literal of integers, sent as one bound parameter.
template <typename Integer>
std::string IntegerArray(const std::vector<Integer>& values) {
  std::string array = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      array += ',';
    }
    array += std::to_string(values[i]);
  }
  return array + "}";
}

}  // namespace eggfall::backend
