// Fuzz target of the MURN reader and writer.
//
// The input is decoded and cut into lines as a file would be, then read into
// a fresh model. Reading may fail only with the system's own errors. A model
// that was read is written, which may be refused only when names the format
// cannot tell apart keep the text from reading back; what is written must read
// back. When every name is unambiguous and every function fits its
// attribute's inputs, writing the model read back must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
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
#include "modelfiles/murn.h"

namespace {

constexpr std::int64_t kMaxRulesWritten = 100000;

// Attribute names present and distinct ignoring case; value names present, distinct per
// scale and not "*" (an option value of such a name would read back as another); no name
// with the list separator; functions built for the present inputs.
bool Unambiguous(const zolm::TZolmModel& M) {
  using namespace zolm;
  bool Ok = true;
  std::set<std::string> Names;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    const std::string N = A->GetName();
    if (N.empty() || N.find(';') != std::string::npos || !Names.insert(LowerCase(N)).second) {
      Ok = false;
    }
    if (const TZolmDiscreteScale* D = A->DiscreteScale()) {
      std::set<std::string> Values;
      for (int v = 0; v < D->Count(); ++v) {
        const std::string V = D->GetNames(v);
        if (V.empty() || V == "*" || V.find(';') != std::string::npos || !Values.insert(V).second) {
          Ok = false;
        }
      }
    }
    if (const TZolmFunction* F = A->Funct(); F != nullptr && F->ArgCount() != A->InpCount()) {
      Ok = false;
    }
  });
  return Ok;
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
    LoadMurnFromStringList(M, Lines, "fuzz");
  } catch (const Exception&) {
    return 0;
  }
  // A small document can build a rule table of many millions of rules; writing that as
  // one element per rule says nothing new and would exhaust the memory.
  std::int64_t Rules = 0;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    if (const TZolmFunction* F = A->Funct()) Rules += F->Count();
  });
  if (Rules > kMaxRulesWritten) return 0;

  // The writer refuses a text its own reader would not take back, which only names the
  // format cannot tell apart bring about; what it writes always reads back.
  TextLines Saved;
  try {
    SaveMurnToStringList(M, Saved);
  } catch (const Exception& E) {
    if (Unambiguous(M)) Fail("a model that was read cannot be written", E.what());
    return 0;
  }
  TZolmModel Back;
  try {
    LoadMurnFromStringList(Back, Saved, "saved");
  } catch (const Exception& E) {
    Fail("the written model cannot be read back", E.what());
  }
  TextLines Again;
  try {
    SaveMurnToStringList(Back, Again);
  } catch (const Exception& E) {
    Fail("a model read back cannot be written", E.what());
  }
  if (Unambiguous(M)) ExpectSameText(Saved, Again);
  return 0;
}
