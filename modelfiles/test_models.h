// Generated models for the tests of the model formats: a small,
// deterministic generator that fills a model with everything a model file
// carries, with the odd names that formats trip over (quotes, markup
// characters, non-ASCII, empty names, tabs, line breaks, ";").
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "model/value_text.h"

namespace zolm::test {

// Built once on first call and returned by reference, so every generator draws from the same
// twenty names in the same order.
inline const std::vector<std::string>& OddNames() {
  static const std::vector<std::string> Names = {
      "Price", "",           "say \"yes\"", "tab\there", "two\r\nlines",
      "a;b",   "<tag> & co", "Čas in €",    "日本語",    "back\\slash",
      "*",     "  padded  ", "x",           "'single'",  "emoji \xF0\x9F\x98\x80",
      "Größe", "a;",         "new\nline",   "{}[]",      "100%",
  };
  return Names;
}

class TModelGenerator {
 public:
  // Every helper draws from FRandom, so one seed gives one model only while the calls keep their
  // order; adding or moving a draw changes all later output.
  explicit TModelGenerator(unsigned Seed) : FRandom(Seed) {}

  int Int(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(FRandom); }
  // Draws 1..100 with both bounds included, so Chance(0) is never true, Chance(100) always, and
  // Chance(30) is true for draws 1 to 30.
  bool Chance(int Percent) { return Int(1, 100) <= Percent; }
  std::string Name() {
    // Mostly plain names, so functions and values stay addressable.
    if (Chance(60)) return "n" + std::to_string(Int(0, 30));
    // The index spans the whole list, 0 to size minus 1.
    return OddNames()[static_cast<std::size_t>(Int(0, static_cast<int>(OddNames().size()) - 1))];
  }
  std::string Text() {
    // Empty half the time; otherwise a name, and in 30% of those a CR LF and a second name follow.
    return Chance(50) ? std::string() : Name() + (Chance(30) ? "\r\n" + Name() : "");
  }

  void Fill(TZolmModel& M) {
    M.SetName(Chance(80) ? Name() : "");
    M.SetDescription(Text());
    // Drawn once per model; FillOptions uses it to bound each attribute's option values.
    const int Options = Int(0, 4);
    for (int o = 0; o < Options; ++o) M.AddOption(Name());
    FillSettings(M.Settings());

    // The tree, level by level: a few top attributes, up to four levels.
    std::vector<std::pair<TZolmAttribute*, int>> Open;
    const int Tops = Int(1, 3);
    for (int i = 0; i < Tops; ++i) Open.emplace_back(Add(M.Root()), 0);
    std::vector<TZolmAttribute*> All;
    while (!Open.empty()) {
      auto [A, Level] = Open.back();
      Open.pop_back();
      All.push_back(A);
      // Level < 3 stops growth: tops are level 0, so the deepest inputs are level 3, four levels
      // in all.
      const int Inputs = Level < 3 && Chance(60) ? Int(1, 3) : 0;
      for (int i = 0; i < Inputs; ++i) Open.emplace_back(Add(A), Level + 1);
    }
    // Runs only after the whole tree exists, because FillFunction skips attributes by IsBasic,
    // which depends on whether inputs were added.
    for (TZolmAttribute* A : All) {
      FillFunction(*A);
      FillOptions(*A, Options);
    }
  }

 private:
  // The new attribute is handed to Parent through AddAttribute; 8% of attributes get no scale.
  TZolmAttribute* Add(TZolmAttribute* Parent) {
    auto* A = new TZolmAttribute(Name(), Text());
    Parent->AddAttribute(A);
    if (Chance(92)) {
      auto* S = new TZolmDiscreteScale();
      A->SetScale(std::unique_ptr<TZolmScale>(S));
      // In 5% of scales there are no values, which is why the threshold draws below check Values >
      // 0.
      const int Values = Chance(5) ? 0 : Int(1, 5);
      for (int v = 0; v < Values; ++v) S->AddValue(Name(), Chance(20) ? Text() : "");
      S->SetOrder(static_cast<TZolmOrder>(Int(0, 2)));
      S->SetIsInterval(Chance(85));
      if (Chance(30)) {
        S->ResetThresholds();
        if (Values > 0 && Chance(70)) S->SetBad(Int(0, Values - 1));
        if (Values > 0 && Chance(70)) S->SetGood(Int(0, Values - 1));
      }
    }
    return A;
  }

  void FillSettings(TZolmSettings& S) {
    // 30% of models keep their settings untouched.
    if (Chance(30)) return;
    S.SetLinking(Chance(50));
    S.SetUndoing(Chance(50));
    S.SetRptHtml(Chance(50));
    S.SetPageBreak(Chance(50));
    TByteSet Reports;
    // All 256 report bits are set, then half the time one drawn bit is cleared.
    Reports.set();
    if (Chance(50)) Reports.reset(static_cast<std::size_t>(Int(0, 255)));
    S.SetSelectedReports(Reports);
    // Exactly one weight bit is selected.
    S.SetSelectedWeights(TByteSet().set(static_cast<std::size_t>(Int(0, 255))));
    S.SetWeightDec(Int(-1, 3));
    S.SetEvalColumns(Int(-1, 7));
    S.SetEvalTrim(Int(0, 3));
    S.SetFncComplex(Chance(50));
    S.SetFontSize(Int(8, 12));
    S.SetFontName(Chance(50) ? "Arial" : Name());
    S.SetOptDataType(static_cast<TOptDataType>(Int(0, 2)));
    S.SetFncFormatType(static_cast<TFncFormatType>(Int(0, 2)));
    S.SetOptTranspose(Chance(50));
    S.SetModelProtect(Chance(50));
    S.SetBadColor(Int(0, 0xffffff));
  }

  void FillFunction(TZolmAttribute& A) {
    // Basic attributes never get a function, and 10% of the others get none.
    if (A.IsBasic() || Chance(10)) return;
    auto* F = new TZolmFunction();
    A.SetFunct(std::unique_ptr<TZolmFunction>(F));
    F->SetAttribute(&A);
    F->SetDescription(Text());
    // Top is the highest value index, e.g. 5 values give rule bounds 0..4.
    const int Top = A.Scale() != nullptr ? A.Scale()->Count() - 1 : 0;
    for (int r = 0; r < F->Count(); ++r) {
      TRuleValue R;
      R.Low = Int(0, Top);
      // High equals Low unless the 25% chance widens the range up to Top.
      R.High = Chance(25) ? Int(R.Low, Top) : R.Low;
      R.Entered = Chance(70);
      F->SetRule(r, R);
    }
    if (F->Count() > 0 && Chance(30)) {
      F->SetUseWeights(true);
      // Multiples of 1/7, from 0 to about 142.86.
      for (double& W : F->RequiredWeights) W = Int(0, 1000) / 7.0;
      // Every entry gets the one value drawn for the call, ArgCount entries long.
      F->ActualWeights.assign(static_cast<std::size_t>(F->ArgCount()), Int(0, 10000) / 100.0);
      F->NormActualWeights.assign(static_cast<std::size_t>(F->ArgCount()), Int(0, 10000) / 100.0);
    }
    F->SetUseConsist(Chance(80));
    F->SetRounding(Chance(80) ? 0 : Int(-1, 1));
  }

  void FillOptions(TZolmAttribute& A, int Options) {
    // 80% of attributes get a value for every option, the rest for a drawn number of them.
    const int Count = Chance(80) ? Options : Int(0, Options);
    const int Values = A.Scale() != nullptr ? A.Scale()->Count() : 0;
    for (int o = 0; o < Count; ++o) {
      std::string V;
      const int Kind = Int(0, 9);
      // Kinds 0..4 give one value and 5..6 two values in ascending order; a kind whose scale lacks
      // the values needed falls through to "odd text".
      if (Kind <= 4 && Values > 0) {
        V = Utf8Of(ValueChar(Int(0, Values - 1)));
      } else if (Kind <= 6 && Values > 1) {
        // First stops at Values - 2, leaving room for a second value above it.
        const int First = Int(0, Values - 2);
        V = Utf8Of(ValueChar(First)) + Utf8Of(ValueChar(Int(First + 1, Values - 1)));
      } else if (Kind == 7) {
        V = "*";
      } else if (Kind == 8) {
        V = "";
      } else {
        V = "odd text";
      }
      A.OptionValues().Append(V);
    }
  }

  std::mt19937 FRandom;
};

// A model generated from Seed into M (meant to be freshly created).
inline void GenerateModel(TZolmModel& M, unsigned Seed) { TModelGenerator(Seed).Fill(M); }

}  // namespace zolm::test
