/*
 * Splits the command line into words and options, and gives the commands helpers to read them.
 * ParseOptions does not check option names against a list of known ones; it needs to know only
 * which are flags and which may repeat. IntegerOption and OpenFromOptions then work on the result,
 * write problems to err and return an empty result for the caller to act on.
 */
#include "backend/CommandLineOptions.h"
#include "backend/RedactPassword.h"

#include <ostream>

#include "backend/OpenStorage.h"
#include "server/protocol/IntegerText.h"

namespace eggfall::backend {
namespace {

// A new option without a value has to be listed here; otherwise it would take the next argument as
// its value, as "--help serve" would swallow the command.
const char* const kFlags[] = {"--help", "--deletable", "--undeletable"};
const char* const kRepeatable[] = {"--read-database"};

bool IsRepeatable(const std::string& name) {
  for (const char* repeatable : kRepeatable) {
    if (name == repeatable) {
      return true;
    }
  }
  return false;
}

bool IsFlag(const std::string& name) {
  for (const char* flag : kFlags) {
    if (name == flag) {
      return true;
    }
  }
  return false;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.starts_with("--")) {
      options.words.push_back(argument);
      continue;
    }
    std::size_t equals = argument.find('=');
    std::string name = argument.substr(0, equals);
    if (IsRepeatable(name)) {
      if (equals != std::string::npos) {
        options.lists[name].push_back(argument.substr(equals + 1));
      } else if (i + 1 < arguments.size()) {
        options.lists[name].push_back(arguments[++i]);
      } else {
        options.error = "option " + name + " needs a value";
        return options;
      }
      // Lets Has see a repeatable option too; its values are read through All, as Get would return
      // this empty text.
      options.values[name] = "";
      continue;
    }
    if (options.values.count(name) != 0) {
      options.error = "option " + name + " given twice";
      return options;
    }
    if (equals != std::string::npos) {
      options.values[name] = argument.substr(equals + 1);
    } else if (IsFlag(name)) {
      options.values[name] = "";
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as it stands, even if it starts with dashes, and the extra
      // increment keeps it from being parsed again.
      options.values[name] = arguments[++i];
    } else {
      options.error = "option " + name + " needs a value";
      return options;
    }
  }
  return options;
}

std::optional<std::int32_t> IntegerOption(const Options& options, const std::string& name,
                                          std::ostream& err) {
  auto text = options.Get(name);
  // An absent option and a bad value both return nothing; only the bad value leaves a message.
  if (!text) {
    return std::nullopt;
  }
  auto value = ParseCanonicalInteger(*text);
  if (!value) {
    err << "eggfall-server: " << name << " must be a decimal integer, got '" << *text << "'\n";
  }
  return value;
}

std::unique_ptr<Storage> OpenFromOptions(const Options& options, std::ostream& err) {
  auto database = options.Get("--database");
  if (!database) {
    err << "eggfall-server: --database DB is required (sqlite:PATH or postgresql://...)\n";
    return nullptr;
  }
  try {
    return OpenStorage(*database, options.All("--read-database"));
  } catch (const std::exception& error) {
    // The connection strings may carry passwords; none reaches the terminal.
    std::string message = RedactPassword(error.what(), *database);
    for (const std::string& replica : options.All("--read-database"))
      message = RedactPassword(std::move(message), replica);
    err << "eggfall-server: cannot open the database: " << message << "\n";
    return nullptr;
  }
}

}  // namespace eggfall::backend
