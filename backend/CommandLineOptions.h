#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/Storage.h"

namespace eggfall::backend {

// --name value, --name=value and bare --flag options after the command words.
// Repeatable options collect every value in `lists`; others may appear once.
struct Options {
  std::vector<std::string> words;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> lists;
  std::string error;

  std::vector<std::string> All(const std::string& name) const {
    auto found = lists.find(name);
    return found == lists.end() ? std::vector<std::string>() : found->second;
  }

  std::optional<std::string> Get(const std::string& name) const {
    auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  bool Has(const std::string& name) const { return values.count(name) != 0; }
};

// Splits `arguments` into command words and options; a malformed command line
// leaves its message in `error`.
Options ParseOptions(const std::vector<std::string>& arguments);

// The integer value of option `name`, if given. A value that is not a
// canonical decimal integer is reported on `err` and yields nothing.
std::optional<std::int32_t> IntegerOption(const Options& options, const std::string& name,
                                          std::ostream& err);

// The storage named by --database (and --read-database); nothing, with the
// reason on `err`, if it is missing or cannot be opened.
std::unique_ptr<Storage> OpenFromOptions(const Options& options, std::ostream& err);

}  // namespace eggfall::backend
