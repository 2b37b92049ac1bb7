// Fuzz target of the model file reader and writer.
//
// The input is decoded and cut into lines as a model file would be, then
// read as a saved list into a fresh model. Reading may fail only with the
// system's own errors. A model that was read is written, read back and
// written again: the second reading must succeed and both texts must agree.
//
// A function description in the LINE form cannot keep line breaks at its
// two ends (a leading empty line is dropped on reading, a final break on
// writing), so those are removed before the first write.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "modelfiles/fuzz_checks.h"
#include "modelfiles/model_file.h"

namespace {

std::string StripOuterLineBreaks(std::string S) {
  constexpr std::string_view kCrLf = "\r\n";
  while (S.size() >= 2 && std::string_view(S).substr(0, 2) == kCrLf) S.erase(0, 2);
  while (S.size() >= 2 && std::string_view(S).substr(S.size() - 2) == kCrLf) S.resize(S.size() - 2);
  return S;
}

}  // namespace

using zolm::fuzz::ExpectSameText;
using zolm::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zolm;
  const TextLines Lines =
      SplitLines(DecodeText(std::string_view(reinterpret_cast<const char*>(Data), Size)));

  TZolmModel M;
  try {
    LoadAllFromStringList(M, Lines);
  } catch (const Exception&) {
    return 0;
  }
  M.ForEachAttribute([](TZolmAttribute* A, int) {
    if (TZolmFunction* F = A->Funct()) F->SetDescription(StripOuterLineBreaks(F->Description()));
  });

  TextLines Saved;
  SaveAllToStringList(M, Saved);
  TZolmModel Back;
  try {
    LoadAllFromStringList(Back, Saved);
  } catch (const Exception& E) {
    Fail("the written model cannot be read back", E.what());
  }
  TextLines Again;
  SaveAllToStringList(Back, Again);
  ExpectSameText(Saved, Again);
  return 0;
}
