// zolm: the model toolkit on the command line. All logic lives in the libraries.
#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"

// Read by LeakSanitizer only (sanitizer builds): the Graphviz libraries and the font and
// drawing libraries they load keep caches for the life of the process on purpose.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgvc.so\nleak:libcgraph.so\nleak:libgvplugin\nleak:libcdt.so\n"
         "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libglib\n";
}

// The list of suppressions used would otherwise end every run's standard error there.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  return zolm::cli::RunZolm(Args, std::cout, std::cerr);
}
