// Fuzz target for the function text file reader and the rule string parser.
//
// The first byte picks the reader and the settings (value form, all rules or entered ones,
// interval layout); the rest is a function text file (decoded and split into lines as a file
// would be) or a rule string. Neither reader may fail on any content. What was read is
// written back and read into a fresh function, which must then write the same text again:
// - text files: the same lines, and with all rules the same rule values;
// - rule strings: the same items, except entered whole-scale items ("=*"), which are written
//   but never read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/function_text.h"
#include "model/scale.h"
#include "model/settings.h"

namespace {

using namespace zolm;

struct TFuzzFunction {
  std::unique_ptr<TZolmAttribute> Att;
  TZolmFunction* F = nullptr;
};

void AddInput(TZolmAttribute& Att, const char* Name, std::initializer_list<const char*> Values) {
  auto* Inp = new TZolmAttribute(Name);
  auto Scale = std::make_unique<TZolmDiscreteScale>();
  for (const char* V : Values) Scale->AddValue(V);
  Inp->SetScale(std::move(Scale));
  Att.AddAttribute(Inp);
}

// Y (low, mid, high, top) of A (2 values), B (3 values, one named like a number) and C (12).
TFuzzFunction MakeFunction() {
  TFuzzFunction R;
  R.Att = std::make_unique<TZolmAttribute>("Y");
  auto Own = std::make_unique<TZolmDiscreteScale>();
  for (const char* V : {"low", "mid", "high", "top"}) Own->AddValue(V);
  R.Att->SetScale(std::move(Own));
  AddInput(*R.Att, "A", {"a0", "a1"});
  AddInput(*R.Att, "B", {"b0", "7", "b2"});
  AddInput(*R.Att, "C", {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "cA", "cB"});
  R.F = new TZolmFunction();
  R.Att->SetFunct(std::unique_ptr<TZolmFunction>(R.F));
  R.F->SetAttribute(R.Att.get());
  return R;
}

// The items of a rule string without the entered whole-scale ones.
std::string WithoutWholeEntered(std::string_view Text) {
  std::string Out;
  while (!Text.empty()) {
    const std::size_t Blank = Text.find(' ');
    const std::string_view Item = Text.substr(0, Blank);
    Text = Blank == std::string_view::npos ? std::string_view() : Text.substr(Blank + 1);
    if (Item.ends_with("=*")) continue;
    if (!Out.empty()) Out += ' ';
    Out += Item;
  }
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::uint8_t Mode = Data[0];
  const std::string_view Body(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  TFuzzFunction First = MakeFunction();
  TFuzzFunction Second = MakeFunction();

  if (Mode & 32) {
    SetAsRuleString(*First.F, Body);
    const std::string Text = GetAsRuleString(*First.F);
    SetAsRuleString(*Second.F, Text);
    if (GetAsRuleString(*Second.F) != WithoutWholeEntered(Text)) std::abort();
    return 0;
  }

  TZolmSettings S;
  S.SetFncDataType(static_cast<TOptDataType>(Mode % 3));
  S.SetFncDataAll((Mode & 4) != 0);
  S.SetFncFormatType(static_cast<TFncFormatType>((Mode >> 3) % 3));
  const TextLines Lines = SplitLines(DecodeText(Body));
  int Loaded = 0;
  int Changed = 0;
  LoadFunctionFromTextLines(*First.F, Lines, S, Loaded, Changed);
  if (Changed > Loaded || Loaded > static_cast<int>(Lines.size())) std::abort();

  TextLines Written;
  SaveFunctionToTextLines(*First.F, Written, S);
  LoadFunctionFromTextLines(*Second.F, Written, S, Loaded, Changed);
  TextLines Again;
  SaveFunctionToTextLines(*Second.F, Again, S);
  if (Again != Written) std::abort();
  if (S.FncDataAll() && Second.F->Rules() != First.F->Rules()) std::abort();
  return 0;
}
