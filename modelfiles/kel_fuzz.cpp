// Fuzz target of the KEL reader and writer.
//
// The input is decoded and cut into lines as a KEL file would be, then read into a fresh
// model. Reading may fail only with the system's own errors. A model that was read is
// written, read back and written again: the second reading must succeed without warnings and
// both texts must agree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "model/model.h"
#include "modelfiles/kel.h"

namespace {

void Fail(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "%s: %s\n", What, Detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zolm;
  const TextLines Lines =
      SplitLines(DecodeText(std::string_view(reinterpret_cast<const char*>(Data), Size)));

  std::string Warn;
  TZolmModel M;
  try {
    LoadFromKelStrings(M, Lines, Warn, "fuzz.kel");
  } catch (const Exception&) {
    return 0;
  }

  TextLines Saved;
  SaveToKelStrings(M, Saved);
  TZolmModel Back;
  try {
    LoadFromKelStrings(Back, Saved, Warn, "saved.kel");
  } catch (const Exception& E) {
    Fail("the written model cannot be read back", E.what());
  }
  if (!Warn.empty()) Fail("reading the written model warns", Warn);
  TextLines Again;
  SaveToKelStrings(Back, Again);
  if (Again != Saved) {
    std::string Diff;
    for (std::size_t i = 0; i < Saved.size() || i < Again.size(); ++i) {
      const std::string A = i < Saved.size() ? Saved[i] : "<none>";
      const std::string B = i < Again.size() ? Again[i] : "<none>";
      if (A != B) {
        Diff = "line " + std::to_string(i + 1) + ": [" + A + "] then [" + B + "]";
        break;
      }
    }
    Fail("written twice, the texts differ", Diff);
  }
  return 0;
}
