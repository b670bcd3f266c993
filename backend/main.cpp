#include <iostream>
#include <string>
#include <vector>

#include "backend/CommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return eggfall::backend::RunCommandLine(arguments, std::cout, std::cerr);
}
