/*
 * Compresses a decision function's rules into rows of value ranges and prints them as a text
 * table. DenseTable lays the rules out row-major, with the last input varying fastest. GrowBox
 * widens a box around one rule while every added layer keeps that rule's interval. CompactRules
 * greedily seeds a box at each uncovered rule and keeps the best box over all rotations of the
 * input order. CompactRulesTable renders each row through RangeText and IntervalText.
 */
#include "toolkit/compact_rules.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"
#include "toolkit/text_table.h"
#include "toolkit/values.h"

namespace zolm::toolkit {

namespace {

// The rule table in canonical order (first input most significant) whatever order the
// function is in at the moment, so boxes can be walked by index arithmetic.
struct TDenseTable {
  std::vector<int> Sizes;
  std::vector<int> Strides;
  std::vector<int> Key;  // Low * 256 + High per rule
  std::vector<char> Entered;
};

TDenseTable DenseTable(const TZolmFunction& F) {
  TDenseTable T;
  T.Sizes = F.ArgSizes();
  const int K = static_cast<int>(T.Sizes.size());
  T.Strides.assign(static_cast<std::size_t>(K), 1);
  // Row-major strides: sizes {3,4,2} give strides {8,2,1}, so values (1,2,1) sit at index
  // 8+4+1=13.
  for (int a = K - 2; a >= 0; --a) T.Strides[a] = T.Strides[a + 1] * T.Sizes[a + 1];
  // Relies on the function holding one rule per combination of values, so every computed index
  // stays below Count.
  T.Key.assign(static_cast<std::size_t>(F.Count()), 0);
  T.Entered.assign(static_cast<std::size_t>(F.Count()), 0);
  for (int r = 0; r < F.Count(); ++r) {
    int Idx = 0;
    for (int a = 0; a < K; ++a) Idx += F.ArgVal(a, r) * T.Strides[a];
    // Packs both interval bounds into one int so that a single comparison tests agreement;
    // CompactRules splits it back with /256 and %256.
    T.Key[Idx] = F.RuleValLow(r) * 256 + F.RuleValHigh(r);
    T.Entered[Idx] = F.RuleEntered(r) ? 1 : 0;
  }
  return T;
}

// Calls Visit(index) for every rule in the box of ARanges; stops early when Visit returns
// false, and then returns false.
template <class V>
bool ForEachInBox(const TDenseTable& T, const std::vector<std::pair<int, int>>& ARanges,
                  V&& Visit) {
  const int K = static_cast<int>(ARanges.size());
  std::vector<int> Cur(static_cast<std::size_t>(K));
  for (int a = 0; a < K; ++a) Cur[a] = ARanges[a].first;
  for (;;) {
    int Idx = 0;
    for (int a = 0; a < K; ++a) Idx += Cur[a] * T.Strides[a];
    if (!Visit(Idx)) return false;
    int a = K - 1;
    // Odometer step: trailing inputs at their upper bound reset to their lower bound and carry
    // into the input before them; once the carry passes input 0, the box is done.
    while (a >= 0 && Cur[a] == ARanges[a].second) {
      Cur[a] = ARanges[a].first;
      --a;
    }
    if (a < 0) return true;
    ++Cur[a];
  }
}

// The box from the rule ASeed grown input by input in the order AOrder: each range is pushed
// down and then up one value at a time while the slab it adds maps to the seed's interval.
std::vector<std::pair<int, int>> GrowBox(const TDenseTable& T, int ASeed,
                                         const std::vector<int>& AOrder) {
  const int K = static_cast<int>(T.Sizes.size());
  std::vector<std::pair<int, int>> Box(static_cast<std::size_t>(K));
  for (int a = 0; a < K; ++a) {
    // Decodes the seed's value per input: with strides {8,2,1} and sizes {3,4,2}, seed 13 gives
    // 13/8%3=1, 13/2%4=2, 13%2=1.
    const int V = ASeed / T.Strides[a] % T.Sizes[a];
    Box[a] = {V, V};
  }
  const int Key = T.Key[ASeed];
  auto Agrees = [&](int Idx) { return T.Key[Idx] == Key; };
  for (int a : AOrder) {
    for (int Dir : {-1, 1}) {
      for (;;) {
        const int Next = (Dir < 0 ? Box[a].first : Box[a].second) + Dir;
        if (Next < 0 || Next >= T.Sizes[a]) break;
        // Only the one-value layer just beyond the box is checked, because the rules already
        // inside are known to agree.
        std::vector<std::pair<int, int>> Slab = Box;
        Slab[a] = {Next, Next};
        // Any disagreeing rule in the layer ends growth in this direction, so the box never takes
        // in a rule with another interval.
        if (!ForEachInBox(T, Slab, Agrees)) break;
        (Dir < 0 ? Box[a].first : Box[a].second) = Next;
      }
    }
  }
  return Box;
}

}  // namespace

std::vector<TCompactRow> CompactRules(const TZolmFunction& AFunction) {
  std::vector<TCompactRow> Rows;
  // Returns before DenseTable, so an empty function yields no rows.
  if (AFunction.Count() == 0) return Rows;
  const TDenseTable T = DenseTable(AFunction);
  const int K = static_cast<int>(T.Sizes.size());
  std::vector<char> Covered(T.Key.size(), 0);
  std::vector<int> Order(static_cast<std::size_t>(K));
  for (int Seed = 0; Seed < static_cast<int>(T.Key.size()); ++Seed) {
    // Seeds that earlier rows already cover are skipped, which puts rows in the order of their
    // first rule.
    if (Covered[Seed]) continue;
    std::vector<std::pair<int, int>> Best;
    int BestNew = -1;
    // Each rotation lets a different input grow first, since an early input's reach limits how far
    // the later ones can grow.
    for (int First = 0; First < K; ++First) {
      for (int i = 0; i < K; ++i) Order[i] = (First + i) % K;
      std::vector<std::pair<int, int>> Box = GrowBox(T, Seed, Order);
      int New = 0;
      ForEachInBox(T, Box, [&](int Idx) {
        New += Covered[Idx] ? 0 : 1;
        return true;
      });
      // The strict comparison keeps the earliest rotation on ties.
      if (New > BestNew) {
        BestNew = New;
        Best = std::move(Box);
      }
    }
    TCompactRow Row;
    Row.Ranges = std::move(Best);
    Row.Low = T.Key[Seed] / 256;
    Row.High = T.Key[Seed] % 256;
    // Counts every rule in the box, including those that earlier rows already cover.
    ForEachInBox(T, Row.Ranges, [&](int Idx) {
      Covered[Idx] = 1;
      ++Row.Rules;
      Row.Entered += T.Entered[Idx];
      return true;
    });
    Rows.push_back(std::move(Row));
  }
  return Rows;
}

std::string RangeText(const TZolmAttribute& AAtt, int AFirst, int ALast) {
  const TZolmDiscreteScale* Scale = AAtt.DiscreteScale();
  const int Count = Scale != nullptr ? Scale->Count() : 0;
  if (AFirst == ALast) return ValueName(AAtt, AFirst);
  // The single-value case is tested first, so "*" only stands for a range of two or more values;
  // without a discrete scale Count is 0.
  if (AFirst <= 0 && ALast >= Count - 1) return "*";
  if (AFirst <= 0) return "<= " + ValueName(AAtt, ALast);
  if (ALast >= Count - 1) return ">= " + ValueName(AAtt, AFirst);
  return ValueName(AAtt, AFirst) + ":" + ValueName(AAtt, ALast);
}

std::string CompactRulesTable(const TZolmAttribute& AAtt) {
  const TZolmFunction* F = AAtt.Funct();
  if (F == nullptr) throw EZolmError(Format(msg::kToolNoFunction, AAtt.Name()));
  TTextTable Table;
  std::vector<std::string> Header;
  for (int a = 0; a < F->ArgCount(); ++a) {
    // Arguments without a matching input are headed by their 1-based position.
    Header.push_back(a < AAtt.InpCount() ? AAtt.GetInputs(a)->Name() : std::to_string(a + 1));
  }
  Header.push_back(AAtt.Name());
  Header.push_back(std::string(msg::kToolRulesCount));
  Header.push_back(std::string(msg::kToolRulesEntered));
  Table.AddRow(std::move(Header));
  for (const TCompactRow& Row : CompactRules(*F)) {
    std::vector<std::string> Cells;
    for (int a = 0; a < F->ArgCount(); ++a) {
      const auto [First, Last] = Row.Ranges[a];
      if (a < AAtt.InpCount()) {
        Cells.push_back(RangeText(*AAtt.GetInputs(a), First, Last));
      } else {
        Cells.push_back(First == Last ? std::to_string(First) : Format("%d:%d", First, Last));
      }
    }
    Cells.push_back(IntervalText(AAtt, Row.Low, Row.High));
    Cells.push_back(std::to_string(Row.Rules));
    // A row with no entered rules shows an empty cell rather than 0.
    Cells.push_back(Row.Entered == 0 ? std::string() : std::to_string(Row.Entered));
    Table.AddRow(std::move(Cells));
  }
  return Table.Text();
}

}  // namespace zolm::toolkit
