// Fuzz target of the KEL reader and writer.
//
// The input is decoded and cut into lines as a KEL file would be, then read into a fresh
// model. Reading may fail only with the system's own errors. A model that was read (and whose
// rule tables are of a size worth writing) is written, read back and written again: the
// second reading must succeed without warnings and both texts must agree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/fuzz_checks.h"
#include "modelfiles/kel.h"

namespace {

// A file of a few hundred bytes can ask for a rule table of a hundred million rules (dozens of
// two-value inputs under one attribute). The model accepts such a table, but it takes more
// memory than the fuzzer allows and tells nothing new, so inputs whose attributes would give a
// table above kMaxTableRules are skipped. Tables above kMaxRulesWritten are read but not
// written back (one word per rule).
constexpr std::int64_t kMaxTableRules = std::int64_t{1} << 20;
constexpr std::int64_t kMaxRulesWritten = std::int64_t{1} << 18;

// The lines with every FNC section line turned into an RPT section, at which the reader stops
// before it builds any function: reading them gives the attribute tree alone.
zolm::TextLines WithoutFunctions(zolm::TextLines Lines) {
  for (std::size_t i = 1; i < Lines.size(); ++i) {
    const std::string& L = Lines[i];
    if (!L.empty() && L[0] == ' ' && zolm::TrimView(std::string_view(L).substr(0, 5)) == "FNC") {
      Lines[i] = " RPT";
    }
  }
  return Lines;
}

// The largest rule table a function of any attribute of M would have.
std::int64_t LargestTable(const zolm::TZolmModel& M) {
  std::int64_t Largest = 0;
  M.ForEachAttribute([&Largest](zolm::TZolmAttribute* A, int) {
    if (!zolm::TZolmFunction::CanSetAttribute(A)) return;
    std::int64_t Rules = 1;
    for (int i = 0; i < A->InpCount(); ++i) {
      Rules = std::min(Rules * A->GetInputs(i)->Scale()->Count(), kMaxTableRules + 1);
    }
    Largest = std::max(Largest, Rules);
  });
  return Largest;
}

}  // namespace

using zolm::fuzz::ExpectSameText;
using zolm::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zolm;
  const TextLines Lines =
      SplitLines(DecodeText(std::string_view(reinterpret_cast<const char*>(Data), Size)));

  std::string Warn;
  {
    TZolmModel Tree;
    try {
      LoadFromKelStrings(Tree, WithoutFunctions(Lines), Warn, "fuzz.kel");
    } catch (const Exception&) {
      return 0;  // the full reading fails the same way
    }
    if (LargestTable(Tree) > kMaxTableRules) return 0;
  }

  TZolmModel M;
  try {
    LoadFromKelStrings(M, Lines, Warn, "fuzz.kel");
  } catch (const Exception&) {
    return 0;
  }

  std::int64_t Rules = 0;
  M.ForEachAttribute([&Rules](TZolmAttribute* A, int) {
    if (const TZolmFunction* F = A->Funct()) Rules += F->Count();
  });
  if (Rules > kMaxRulesWritten) return 0;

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
  ExpectSameText(Saved, Again);
  return 0;
}
