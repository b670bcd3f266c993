/*
 * Parses the command line, then runs the game with the resulting options.
 */
#include <string>
#include <vector>

#include <cstdio>

#include "desktop/Runner.h"
#include "scene/RunOptions.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  eggfall::RunOptions options;
  // A returned value is the error text; empty means success.
  if (auto error = eggfall::ParseRunOptions(args, options)) {
    std::fprintf(stderr, "eggfall: %s\n", error->c_str());
    return 2;
  }
  return eggfall::RunGame(options);
}
