// zolm: the model toolkit on the command line. All logic lives in the libraries.
#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "toolkit/graphviz_leaks.h"

// The list of suppressions used would otherwise end every run's standard error there.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return zolm::cli::RunZolm(Args, std::cout, std::cerr);
}
