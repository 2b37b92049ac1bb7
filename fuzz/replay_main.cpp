// Runs a fuzz target over the files of its corpus once, without the fuzzing
// engine: the sanitizer build replays every corpus this way in the test run.
// Arguments are files or folders (every regular file inside, in name order).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> Inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path Arg(argv[i]);
    if (fs::is_directory(Arg)) {
      for (const fs::directory_entry& E : fs::directory_iterator(Arg)) {
        if (E.is_regular_file()) Inputs.push_back(E.path());
      }
    } else {
      Inputs.push_back(Arg);
    }
  }
  std::sort(Inputs.begin(), Inputs.end());
  for (const fs::path& P : Inputs) {
    std::ifstream In(P, std::ios::binary);
    if (!In) {
      std::fprintf(stderr, "cannot read %s\n", P.c_str());
      return 1;
    }
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::printf("%s\n", P.c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
  }
  std::printf("%zu inputs replayed\n", Inputs.size());
  return 0;
}
