// zolm: the model toolkit on the command line. All logic lives in the libraries.
#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return zolm::cli::RunZolm(Args, std::cout, std::cerr);
}
