#include <iostream>
#include <string>
#include <vector>

#include "backend/commands/CommandLine.h"
#include "backend/storage/RedactPassword.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The process list shows argv for the whole run; a database password given
  // there is blanked once the program has its copy.
  for (int i = 1; i < argc; ++i) {
    eggfall::backend::HidePasswordInArgument(argv[i]);
  }
  return eggfall::backend::RunCommandLine(arguments, std::cout, std::cerr);
}
