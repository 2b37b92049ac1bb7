// Evaluation of options through the attribute tree: TZolmAttribute's
// EvalOpt, EvalOpts, Evaluate, GetOptVector, SetOptVector and Sensitivity.

#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/function_eval.h"
#include "model/object.h"
#include "model/scale.h"

namespace zolm {

namespace {

// Pass numbers for TZolmAttribute::FEvalMark. Each walk takes two fresh
// numbers: "being evaluated" and "done"; marks of earlier walks are smaller,
// so nothing needs clearing. Evaluation runs on one thread.
unsigned long long gLastMark = 0;

// Calls Process(att) once for ATop and for everything it depends on, each
// attribute after its dependencies: its link (with the link's own
// dependencies) first, then its inputs in order. This is the order in which
// the nested evaluation first computes every attribute; evaluating each
// attribute once gives the same values, because nothing an attribute depends
// on changes after it has been computed. Iterative, so any depth works. An
// attribute reached again while its own dependencies are still being walked
// depends on itself through links: EZolmError, and nothing after it runs.
template <class F>
void ForEachInDependencyOrder(TZolmAttribute* ATop, F&& Process) {
  const unsigned long long active = ++gLastMark;
  const unsigned long long done = ++gLastMark;
  struct Frame {
    TZolmAttribute* Att;
    int Next;  // -1: the link is still to be walked; else the next input
  };
  std::vector<Frame> stack;
  auto enter = [&](TZolmAttribute* att) {
    if (att->FEvalMark == done) return;
    if (att->FEvalMark == active) throw EZolmError(Format(msg::kLinkCycle, att->GetName()));
    att->FEvalMark = active;
    stack.push_back({att, -1});
  };
  enter(ATop);
  while (!stack.empty()) {
    Frame& top = stack.back();
    TZolmAttribute* att = top.Att;
    if (top.Next < 0) {
      top.Next = 0;
      if (att->Link() != nullptr) enter(att->Link());
    } else if (top.Next < att->InpCount()) {
      TZolmAttribute* input = att->GetInputs(top.Next++);
      if (input != nullptr) enter(input);
    } else {
      Process(att);
      att->FEvalMark = done;
      stack.pop_back();
    }
  }
}

// Copies entry AOpt of one store into another without building a string.
void CopyEntry(const TOptionValues& AFrom, TOptionValues& ATo, std::size_t AOpt) {
  char32_t cps[TOptionValues::kInlineMax];
  const int n = AFrom.CodePoints(AOpt, cps);
  if (n >= 0) {
    ATo.SetCodePoints(AOpt, cps, n);
  } else {
    ATo.Set(AOpt, AFrom.Pooled(AOpt));
  }
}

// Options 0..AOptCount-1 of one aggregate attribute that has a scale and a
// function, from its inputs' stored values (already computed and padded).
void EvaluateAggregate(TZolmAttribute& AAtt, int AOptCount) {
  TOptionValues& out = AAtt.OptionValues();
  TFunctionEvaluator eval(*AAtt.Funct());
  if (!eval.Active()) {
    for (int opt = 0; opt < AOptCount; ++opt) out.Set(static_cast<std::size_t>(opt), {});
    return;
  }
  if (AOptCount <= 0) return;
  eval.CheckArgCount(AAtt.InpCount());
  std::vector<const TOptionValues*> inputs;
  inputs.reserve(static_cast<std::size_t>(eval.ArgCount()));
  for (int b = 0; b < eval.ArgCount(); ++b) inputs.push_back(&AAtt.GetInputs(b)->OptionValues());
  char32_t cps[TOptionValues::kInlineMax];
  for (int opt = 0; opt < AOptCount; ++opt) {
    const auto i = static_cast<std::size_t>(opt);
    for (int b = 0; b < eval.ArgCount(); ++b) {
      const TOptionValues& in = *inputs[static_cast<std::size_t>(b)];
      const int n = in.CodePoints(i, cps);
      if (n >= 0) {
        eval.SetArgCodePoints(b, std::span<const char32_t>(cps, static_cast<std::size_t>(n)));
      } else {
        eval.SetArg(b, in.Pooled(i));
      }
    }
    out.Set(i, eval.Evaluate());
  }
}

}  // namespace

void TZolmAttribute::EvalOpt(int AOpt) {
  if (IsAggregate()) {
    std::string result;
    if (Scale() != nullptr && Funct() != nullptr) {
      std::vector<std::string> args;
      args.reserve(static_cast<std::size_t>(InpCount()));
      for (int b = 0; b < InpCount(); ++b) args.push_back(GetInputs(b)->GetOptVal(AOpt));
      result = Funct()->Evaluate(args);
    }
    SetOptVal(AOpt, result);
  } else if (Link() != nullptr) {
    // The link must hold the entry (Evaluate pads it; EvalOpts does not).
    if (AOpt < 0 || AOpt >= Link()->OptCount()) detail::ThrowListIndex(AOpt);
    SetOptVal(AOpt, Link()->GetOptVal(AOpt));
  }
}

void TZolmAttribute::EvalOpts(int AOpt) {
  ForEachInDependencyOrder(this, [AOpt](TZolmAttribute* att) { att->EvalOpt(AOpt); });
}

void TZolmAttribute::Evaluate(int OptCount) {
  ForEachInDependencyOrder(this, [OptCount](TZolmAttribute* att) {
    TOptionValues& values = att->OptionValues();
    if (OptCount > 0 && values.size() < static_cast<std::size_t>(OptCount)) {
      values.Resize(static_cast<std::size_t>(OptCount));
    }
    if (att->IsAggregate()) {
      if (att->Scale() != nullptr && att->Funct() != nullptr) {
        EvaluateAggregate(*att, OptCount);
      } else {
        for (int opt = 0; opt < OptCount; ++opt) values.Set(static_cast<std::size_t>(opt), {});
      }
    } else if (const TZolmAttribute* link = att->Link()) {
      for (int opt = 0; opt < OptCount; ++opt) {
        CopyEntry(link->OptionValues(), values, static_cast<std::size_t>(opt));
      }
    }
  });
}

void TZolmAttribute::GetOptVector(int AOpt, TAttributeStrings& AList) const {
  AList.Clear();
  auto* self = const_cast<TZolmAttribute*>(this);
  AList.AddObject(GetOptVal(AOpt), self);
  // A depth-first walk in the order of the nested visit. An attribute is
  // expanded once: a second visit would add nothing new, and links that loop
  // would never end.
  std::unordered_set<const TZolmAttribute*> seen;
  std::vector<TZolmAttribute*> stack{self};
  while (!stack.empty()) {
    TZolmAttribute* y = stack.back();
    stack.pop_back();
    if (!seen.insert(y).second) continue;
    if (y->IsBasic()) {
      if (y->Link() != nullptr) {
        stack.push_back(y->Link());
      } else if (y != this) {
        AList.AddObject(y->GetOptVal(AOpt), y);
      }
    } else {
      // Pushed last to first, so that the inputs are visited in order.
      for (int b = y->InpCount() - 1; b >= 0; --b) {
        if (TZolmAttribute* input = y->GetInputs(b)) stack.push_back(input);
      }
    }
  }
}

void TZolmAttribute::SetOptVector(int AOpt, const TAttributeStrings& AList) {
  for (int i = 0; i < AList.Count(); ++i) {
    if (TZolmAttribute* att = AList.Objects(i)) att->SetOptVal(AOpt, AList.Strings(i));
  }
}

void TZolmAttribute::Sensitivity(int AOpt, TAttributeStrings& AVal, TAttributeStrings& ALow,
                                 TAttributeStrings& AHigh) {
  GetOptVector(AOpt, AVal);
  ALow.Clear();
  AHigh.Clear();
  ALow.Add({});
  AHigh.Add({});
  // This attribute's value with input A moved to the single value AValue,
  // then A and this attribute as they were.
  auto probe = [&](TZolmAttribute* A, int AValue, int AEntry) {
    TByteSet one;
    one.set(static_cast<std::size_t>(AValue));
    A->SetOptValues(AOpt, one);
    EvalOpts(AOpt);
    std::string result = GetOptVal(AOpt);
    A->SetOptVal(AOpt, AVal.Strings(AEntry));
    SetOptVal(AOpt, AVal.Strings(0));
    return result.empty() ? std::string("*") : result;
  };
  auto restore = [&] {
    SetOptVector(AOpt, AVal);
    EvalOpts(AOpt);
  };
  try {
    for (int i = 1; i < AVal.Count(); ++i) {
      ALow.Add({});
      AHigh.Add({});
      TZolmAttribute* A = AVal.Objects(i);
      if (A == nullptr || A->Scale() == nullptr) continue;
      const TByteSet S = A->GetOptValues(AOpt);
      int lo = -1, hi = -1;
      for (int v = 0; v < 256; ++v) {
        if (!S.test(static_cast<std::size_t>(v))) continue;
        if (lo < 0) lo = v;
        hi = v;
      }
      if (lo > 0) ALow.PutString(i, probe(A, lo - 1, i));
      if (hi < A->Scale()->Count() - 1) AHigh.PutString(i, probe(A, hi + 1, i));
    }
  } catch (...) {
    try {
      restore();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  restore();
}

}  // namespace zolm
