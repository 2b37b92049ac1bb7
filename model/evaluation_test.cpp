// Evaluation of functions, attributes and models, and the linking of
// same-named attributes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/rule_scan_reference.h"
#include "model/scale.h"

namespace zolm {
namespace {

// ---- Building blocks ----

// prefix + n, built by appending ("x" + std::to_string(n) trips a false
// -Wrestrict warning of g++ 12 when optimising).
std::string Numbered(const std::string& prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

// Value names are prefix followed by the position, so count 3 gives v0, v1, v2. Rule values and
// option strings in these tests refer to these positions as digits, so "12" means v1 or v2.
std::unique_ptr<TZolmDiscreteScale> NumberedScale(int count, const std::string& prefix = "v") {
  auto scale = std::make_unique<TZolmDiscreteScale>();
  for (int v = 0; v < count; ++v) scale->AddValue(Numbered(prefix, v));
  return scale;
}

// A leaf attribute with a numbered scale of `count` values and no inputs or function.
TZolmAttribute* Basic(const std::string& name, int count, const std::string& prefix = "v") {
  auto* att = new TZolmAttribute(name);
  att->SetScale(NumberedScale(count, prefix));
  return att;
}

// An aggregate attribute over `inputs` whose rule r gives rules[r] (a single
// value, or an interval given as {low, high}).
TZolmAttribute* Aggregate(const std::string& name, int count, std::vector<TZolmAttribute*> inputs,
                          const std::vector<TRuleValue>& rules) {
  // The inputs are added before the function is created and attached. The tests expect Count() to
  // be the product of the input scale sizes: 2 and 3 values give 6 rules. That count is only known
  // once the inputs exist.
  auto* att = new TZolmAttribute(name);
  att->SetScale(NumberedScale(count));
  for (TZolmAttribute* input : inputs) att->AddAttribute(input);
  auto* funct = new TZolmFunction();
  funct->SetAttribute(att);
  att->SetFunct(std::unique_ptr<TZolmFunction>(funct));
  // An empty list leaves the default rules in place for the caller to fill, as the random-tree
  // builders do. Otherwise the list length must match the rule count.
  if (!rules.empty()) {
    EXPECT_EQ(funct->Count(), static_cast<int>(rules.size())) << name;
  }
  // Both bounds are checked, so a list of the wrong length never indexes past either side.
  for (int r = 0; r < funct->Count() && r < static_cast<int>(rules.size()); ++r) {
    funct->SetRule(r, rules[static_cast<std::size_t>(r)]);
  }
  return att;
}

// Every rule these two helpers build carries true as its third field. Tests that want an
// undetermined or failing rule pass false themselves.
TRuleValue Single(int v) { return {v, v, true}; }
TRuleValue I(int low, int high) { return {low, high, true}; }

// Rules of max(a, b) over inputs of `na` and `nb` values, capped at top.
std::vector<TRuleValue> MaxRules(int na, int nb, int top) {
  std::vector<TRuleValue> rules;
  for (int a = 0; a < na; ++a) {
    // The rules come out first-input-major: the rule for (a, b) sits at index a * nb + b. For
    // example, na = nb = 3 and top = 2 puts max(1, 2) = 2 at index 5.
    for (int b = 0; b < nb; ++b) rules.push_back(Single(std::min(std::max(a, b), top)));
  }
  return rules;
}

void SetOptions(TZolmModel& model, int count) {
  // Options are named o0, o1 and so on. The model's option count sets the length that Evaluation
  // pads each attribute's value list to.
  for (int o = 0; o < count; ++o) model.AddOption(Numbered("o", o));
}

// ---- Function evaluation ----

// Inputs of 2 and 3 values, own scale of 3: 00 0, 01 0, 02 1, 10 1, 11 1..2, 12 2.
class FunctionEvaluation : public ::testing::Test {
 protected:
  // With a as the first digit, rule r covers a = r / 3 and b = r % 3. Rule 4 (a = 1, b = 1) is the
  // only interval, 1..2.
  void SetUp() override {
    top = Aggregate("f", 3, {Basic("a", 2), Basic("b", 3)},
                    {Single(0), Single(0), Single(1), Single(1), I(1, 2), Single(2)});
  }
  void TearDown() override { delete top; }
  TZolmFunction& F() { return *top->Funct(); }
  // Owns the whole tree; TearDown deletes only this pointer.
  TZolmAttribute* top = nullptr;
};

TEST_F(FunctionEvaluation, ExamplesThroughBothArgumentForms) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // Each result lists the digits it allows in ascending order. "*" and "" act as every value of
  // that input: {"0", "*"} reads rules 0..2, giving 0, 0, 1, so "01". A result that covers the
  // whole scale comes back as "" (the {"01", "012"} case). Digit order in an argument does not
  // matter ("10"). An extra third argument is ignored, and the value 5, outside a's two values,
  // gives "".
  const Case cases[] = {
      {{"1", "12"}, "12"}, {{"0", "*"}, "01"},  {{"", "2"}, "12"},   {{"01", "012"}, ""},
      {{"5", "0"}, ""},    {{"10", "2"}, "12"}, {{"01", "2"}, "12"}, {{"1", "12", "0"}, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(F().Evaluate(c.args), c.expected);
    // The string_view span overload must agree with the vector overload on every case.
    const std::vector<std::string_view> views(c.args.begin(), c.args.end());
    EXPECT_EQ(F().Evaluate(std::span<const std::string_view>(views)), c.expected);
  }
  // The early stop: rule 12 is not read once 01/012 covers the scale.
  F().SetRule(5, {300, 300, false});
  EXPECT_EQ(F().Evaluate(std::vector<std::string>{"01", "012"}), "");
  EXPECT_THROW(F().Evaluate(std::vector<std::string>{"1", "2"}), ERangeError);
}

TEST_F(FunctionEvaluation, TooFewArgumentsIsAListIndexError) {
  // The message carries the index of the first missing argument: with one argument for two inputs,
  // that index is 1.
  try {
    F().Evaluate(std::vector<std::string>{"1"});
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
  EXPECT_THROW(F().Evaluate(std::vector<std::string>{}), EListError);
}

TEST_F(FunctionEvaluation, OwnScaleOver256ValuesIsARangeError) {
  auto* scale = static_cast<TZolmDiscreteScale*>(top->Scale());
  // The scale starts with 3 values; adding w3..w256 brings it to 257, one past the 256 limit.
  // Evaluation fails even for the out-of-range argument "5".
  for (int v = 3; v < 257; ++v) scale->AddValue(Numbered("w", v));
  EXPECT_THROW(F().Evaluate(std::vector<std::string>{"5", "5"}), ERangeError);
  // Also raised before the missing argument is noticed.
  EXPECT_THROW(F().Evaluate(std::vector<std::string>{"1"}), ERangeError);
}

TEST_F(FunctionEvaluation, WithoutAttributeEmptyWithoutOwnScaleARangeError) {
  // A function with no attribute returns "" whatever its arguments, even an empty list.
  TZolmFunction detached;
  EXPECT_EQ(detached.Evaluate(std::vector<std::string>{"1", "1"}), "");
  EXPECT_EQ(detached.Evaluate(std::vector<std::string>{}), "");
  // An attribute that lost its scale, or whose scale has no value: no own
  // scale to fill, never dereferenced.
  std::unique_ptr<TZolmScale> scale = top->SetScale(nullptr);
  EXPECT_THROW(F().Evaluate(std::vector<std::string>{"1", "1"}), ERangeError);
  const std::vector<std::string_view> views{"1", "1"};
  EXPECT_THROW(F().Evaluate(std::span<const std::string_view>(views)), ERangeError);
  // A scale with no values counts as no scale: it is still a range error.
  top->SetScale(std::make_unique<TZolmDiscreteScale>());
  EXPECT_THROW(F().Evaluate(std::vector<std::string>{"1", "1"}), ERangeError);
  top->SetScale(std::move(scale));
  EXPECT_EQ(F().Evaluate(std::vector<std::string>{"1", "1"}), "12");
}

TEST(FunctionEvaluationOrder, FirstFastestTableGivesTheSameResults) {
  std::mt19937 rng(99);
  // Three inputs of 3, 2 and 4 values give 24 rules. Each rule gets a random low and a width of
  // one or two values, capped at the top value 3.
  TZolmAttribute* top = Aggregate("f", 4, {Basic("a", 3), Basic("b", 2), Basic("c", 4)}, {});
  TZolmFunction& f = *top->Funct();
  for (int r = 0; r < f.Count(); ++r) {
    const int low = static_cast<int>(rng() % 4);
    f.SetRule(r, {low, std::min(3, low + static_cast<int>(rng() % 2)), true});
  }
  const std::vector<std::vector<std::string>> calls = {
      {"0", "1", "3"}, {"2", "", "0"}, {"12", "0", "13"}, {"*", "1", "2"}, {"", "", ""}};
  std::vector<std::string> canonical;
  for (const auto& args : calls) canonical.push_back(f.Evaluate(args));
  // SortRules(true) reorders the table with the first input varying fastest. Every result must
  // stay the same, so evaluation may not depend on the rule layout. SortRules(false) switches back
  // before the tree is deleted.
  f.SortRules(true);
  for (std::size_t c = 0; c < calls.size(); ++c) EXPECT_EQ(f.Evaluate(calls[c]), canonical[c]);
  f.SortRules(false);
  delete top;
}

// ---- Attribute and model evaluation ----

// The nested evaluation of every option, as a plain recursion over the
// literal rule scan: the reference for the one-pass evaluation.
void ReferenceEvaluate(TZolmAttribute* att, int optCount) {
  // The link target and all inputs are brought up to date first, so this attribute reads only
  // current values. Shared attributes may be evaluated more than once, which does not change the
  // outcome.
  if (att->Link() != nullptr) ReferenceEvaluate(att->Link(), optCount);
  for (int b = 0; b < att->InpCount(); ++b) ReferenceEvaluate(att->GetInputs(b), optCount);
  // Short value lists are padded to the option count, matching what Evaluation does.
  if (att->OptCount() < optCount) att->OptionValues().Resize(static_cast<std::size_t>(optCount));
  for (int opt = 0; opt < optCount; ++opt) {
    if (att->IsAggregate()) {
      std::string result;
      // An aggregate without a scale or function gets "" for every option, as does one whose
      // literal scan covers the whole scale.
      if (att->Scale() != nullptr && att->Funct() != nullptr) {
        std::vector<std::string> args;
        for (int b = 0; b < att->InpCount(); ++b) args.push_back(att->GetInputs(b)->GetOptVal(opt));
        const TZolmFunction& f = *att->Funct();
        result = reference::LiteralEvaluate(f.Rules(), f.ArgSizes(), att->Scale()->Count(), args);
      }
      att->SetOptVal(opt, result);
    } else if (att->Link() != nullptr) {
      att->SetOptVal(opt, att->Link()->GetOptVal(opt));
    }
  }
}

std::map<TZolmAttribute*, std::vector<std::string>> Snapshot(const TZolmModel& model) {
  std::map<TZolmAttribute*, std::vector<std::string>> values;
  // Keys are attribute pointers, so two snapshots compare equal only when they hold the same
  // attributes with the same value lists.
  model.ForEachAttribute([&](TZolmAttribute* att, int) {
    for (int o = 0; o < att->OptCount(); ++o) values[att].push_back(att->GetOptVal(o));
  });
  return values;
}

// A random tree with repeated names (so that linking has work to do).
TZolmAttribute* RandomTree(std::mt19937& rng, int depth, int& serial) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* const kNames[] = {"p", "q", "r", "s"};
  // One name in three is drawn from four shared names, so same-named attributes are likely. The
  // rest get a unique serial name.
  const std::string name = pick(0, 2) == 0 ? kNames[pick(0, 3)] : Numbered("n", serial);
  ++serial;
  const int count = pick(2, 3);
  // Depth 0 forces a leaf; above that, one call in four also stops with a basic.
  if (depth == 0 || pick(0, 3) == 0) return Basic(name, count);
  std::vector<TZolmAttribute*> inputs;
  for (int k = pick(1, 3); k > 0; --k) inputs.push_back(RandomTree(rng, depth - 1, serial));
  TZolmAttribute* att = Aggregate(name, count, inputs, {});
  TZolmFunction& f = *att->Funct();
  for (int r = 0; r < f.Count(); ++r) {
    const int low = pick(0, count - 1);
    // Rules are mostly single values. One in five becomes the interval from low to the top value,
    // so undetermined results also occur.
    f.SetRule(r, {low, pick(0, 4) == 0 ? count - 1 : low, true});
  }
  return att;
}

std::string RandomValue(std::mt19937& rng, int count) {
  // Eight kinds: "" and "*", one valid digit followed by 'x', two digits, or a single digit (half
  // of all draws). Counts are 2 or 3, so the digits stay within 0..2.
  const int kind = static_cast<int>(rng() % 8);
  if (kind == 0) return "";
  if (kind == 1) return "*";
  if (kind == 2) return std::string{static_cast<char>('0' + rng() % count), 'x'};
  if (kind == 3)
    return std::string{static_cast<char>('0' + rng() % count),
                       static_cast<char>('0' + rng() % count)};
  return std::string(1, static_cast<char>('0' + rng() % count));
}

TEST(ModelEvaluation, OnePassMatchesTheNestedEvaluation) {
  std::mt19937 rng(4242);
  int linked = 0;
  for (int round = 0; round < 40; ++round) {
    TZolmModel model;
    // Every fourth round turns linking off, so the one-pass evaluation is also checked without
    // links.
    model.Settings().SetLinking(round % 4 != 0);
    int serial = 0;
    for (int t = static_cast<int>(rng() % 3) + 1; t > 0; --t) {
      model.Root()->AddAttribute(RandomTree(rng, 4, serial));
    }
    const int options = 12;
    SetOptions(model, options);
    model.ForEachAttribute([&](TZolmAttribute* att, int) {
      if (!att->IsBasic()) return;
      for (int o = 0; o < options; ++o) {
        // Each option of a basic gets a random value with probability 5/6; the others keep
        // whatever value they had.
        if (rng() % 6 != 0) att->SetOptVal(o, RandomValue(rng, att->Scale()->Count()));
      }
    });
    model.Evaluation();
    const auto fast = Snapshot(model);
    // Spoil every computed value, then recompute the nested way.
    model.ForEachAttribute([&](TZolmAttribute* att, int) {
      // Only aggregates and linked basics are overwritten with "junk". Basics keep their input
      // values, so the reference recursion must recompute every derived value for the snapshots to
      // match.
      if (att->IsAggregate() || att->Link() != nullptr) {
        // Counts linked attributes over all rounds. The final check shows that the comparison
        // actually covered links.
        linked += att->Link() != nullptr;
        for (int o = 0; o < options; ++o) att->SetOptVal(o, "junk");
      }
    });
    ReferenceEvaluate(model.Root(), options);
    ASSERT_EQ(Snapshot(model), fast) << "round " << round;
    // Evaluating again changes nothing.
    model.Evaluation();
    ASSERT_EQ(Snapshot(model), fast) << "round " << round;
  }
  EXPECT_GT(linked, 20) << "the generator should produce links";
}

TEST(ModelEvaluation, PadsOptionListsAndEvaluatesAggregates) {
  TZolmModel model;
  TZolmAttribute* a = Basic("a", 3);
  TZolmAttribute* b = Basic("b", 3);
  // top is max(a, b) capped at 2 over two 3-valued inputs.
  TZolmAttribute* top = Aggregate("top", 3, {a, b}, MaxRules(3, 3, 2));
  model.Root()->AddAttribute(top);
  SetOptions(model, 4);
  a->SetOptVal(0, "1");
  b->SetOptVal(0, "2");
  // Worked values: option 0 is max(1, 2) = 2. In option 1, b is empty, so it covers 0..2 and
  // max(0, b) covers the whole scale, giving "". Options 2 and 3 are likewise undetermined.
  a->SetOptVal(1, "0");  // b undefined for options 1..3
  b->SetOptVal(2, "0");
  model.Evaluation();
  EXPECT_EQ(top->OptCount(), 4);
  EXPECT_EQ(a->OptCount(), 4);
  EXPECT_EQ(b->OptCount(), 4);
  EXPECT_EQ(top->GetOptVal(0), "2");
  EXPECT_EQ(top->GetOptVal(1), "") << "max(0, anything) covers the scale";
  EXPECT_EQ(top->GetOptVal(2), "");
  EXPECT_EQ(top->GetOptVal(3), "");
  a->SetOptVal(3, "1");
  // max(1, {0, 1}) is 1 for both values of b, so option 3 becomes "1".
  b->SetOptVal(3, "01");
  model.Evaluation();
  EXPECT_EQ(top->GetOptVal(3), "1");
  // Evaluation clears the evaluate request and marks the model modified.
  EXPECT_FALSE(model.GetEvaluate());
  EXPECT_TRUE(model.Modified());
}

TEST(ModelEvaluation, NoOptionsChangesAndPadsNothing) {
  TZolmModel model;
  TZolmAttribute* a = Basic("a", 2);
  TZolmAttribute* top = Aggregate("top", 2, {a}, {Single(1), Single(0)});
  model.Root()->AddAttribute(top);
  // SetOptVal(1) has grown a's list to two entries. With no options defined, Evaluation neither
  // pads nor shortens any list and leaves top's value unevaluated, though evaluating it would give
  // 0.
  a->SetOptVal(1, "1");
  top->SetOptVal(0, "1");
  model.Evaluation();
  EXPECT_EQ(a->OptCount(), 2);
  EXPECT_EQ(top->OptCount(), 1);
  EXPECT_EQ(top->GetOptVal(0), "1");
  EXPECT_EQ(model.Root()->OptCount(), 0);
}

TEST(ModelEvaluation, AggregateWithoutScaleOrFunctionGivesEmptyValues) {
  TZolmModel model;
  TZolmAttribute* a = Basic("a", 2);
  // Has a scale and an input but no function, so it counts as an aggregate that cannot compute.
  auto* noFunct = new TZolmAttribute("nf");
  noFunct->SetScale(NumberedScale(2));
  noFunct->AddAttribute(a);
  model.Root()->AddAttribute(noFunct);
  SetOptions(model, 2);
  a->SetOptVal(0, "1");
  noFunct->SetOptVal(0, "1");
  noFunct->SetOptVal(1, "0");
  model.Evaluation();
  EXPECT_EQ(noFunct->GetOptVal(0), "");
  EXPECT_EQ(noFunct->GetOptVal(1), "");
  EXPECT_EQ(noFunct->OptCount(), 2);
}

TEST(ModelEvaluation, ErrorsPassOutAndEarlierValuesStay) {
  TZolmModel model;
  TZolmAttribute* a = Basic("a", 2);
  // Rule 1 (a = 1) is the out-of-range interval 0..400. Option 0 reads rule 0 and gives "1";
  // option 1 reads rule 1 and throws.
  TZolmAttribute* bad = Aggregate("bad", 2, {a}, {Single(1), {0, 400, true}});
  TZolmAttribute* c = Basic("c", 2);
  TZolmAttribute* late = Aggregate("late", 2, {c}, {Single(1), Single(0)});
  model.Root()->AddAttribute(bad);
  model.Root()->AddAttribute(late);
  SetOptions(model, 3);
  a->SetOptVal(0, "0");
  a->SetOptVal(1, "1");
  c->SetOptVal(0, "0");
  late->SetOptVal(0, "old");
  EXPECT_THROW(model.Evaluation(), ERangeError);
  EXPECT_EQ(bad->GetOptVal(0), "1") << "computed before the error";
  // late is added after bad and never evaluated, so its stale value stays. Attributes are
  // processed in root order, each over its options in turn.
  EXPECT_EQ(late->GetOptVal(0), "old") << "never reached";
}

TEST(ModelEvaluation, DeepTreesNeedNoDeepRecursion) {
  TZolmModel model;
  model.Settings().SetLinking(true);
  TZolmAttribute* chain = Basic("leaf", 2);
  chain->SetOptVal(0, "1");
  chain->SetOptVal(1, "0");
  const int depth = 100000;
  for (int d = 0; d < depth; ++d) {
    // Each level is a negation aggregate whose only input is the previous level. That makes a
    // chain 100000 inputs deep above the leaf.
    chain = Aggregate(Numbered("n", d), 2, {chain}, {Single(1), Single(0)});
  }
  model.Root()->AddAttribute(chain);
  SetOptions(model, 2);
  model.Evaluation();
  // An even number of negations.
  EXPECT_EQ(chain->GetOptVal(0), "1");
  EXPECT_EQ(chain->GetOptVal(1), "0");
  // EvalOpts on the top of the chain must also walk the full depth to the leaf and back.
  chain->EvalOpts(0);
  EXPECT_EQ(chain->GetOptVal(0), "1");
}

// ---- Linking ----

class Linking : public ::testing::Test {
 protected:
  TZolmModel model;
  // Every test in this group starts with linking on; OffKeeps... turns it off again.
  void SetUp() override { model.Settings().SetLinking(true); }
};

TEST_F(Linking, OffKeepsSameNamedAttributesIndependent) {
  model.Settings().SetLinking(false);
  TZolmAttribute* p1 = Basic("price", 3);
  TZolmAttribute* p2 = Basic("price", 3);
  TZolmAttribute* top = Aggregate("top", 3, {p1, p2}, MaxRules(3, 3, 2));
  model.Root()->AddAttribute(top);
  // Linking with the setting off clears existing links rather than leaving them in place.
  p1->SetLink(p2);  // stale: cleared by linking
  SetOptions(model, 1);
  p1->SetOptVal(0, "0");
  p2->SetOptVal(0, "1");
  model.Evaluation();
  EXPECT_EQ(p1->Link(), nullptr);
  EXPECT_EQ(p1->GetOptVal(0), "0");
  // p1 keeps its own 0, so top = max(0, 1) = 1 rather than 1 from a linked p1.
  EXPECT_EQ(top->GetOptVal(0), "1");
}

TEST_F(Linking, EarlierBasicCarriesTheLastOnesValue) {
  TZolmAttribute* p1 = Basic("price", 3);
  TZolmAttribute* p2 = Basic("price", 3);
  TZolmAttribute* p3 = Basic("price", 3);
  // In pre-order p1 comes first (under x), then p2 and p3 (under z). p3 is the last basic named
  // price, so it is the target of the other two and gets no link itself.
  model.Root()->AddAttribute(Aggregate("x", 3, {p1, Basic("y", 3)}, MaxRules(3, 3, 2)));
  model.Root()->AddAttribute(Aggregate("z", 3, {p2, p3}, MaxRules(3, 3, 2)));
  SetOptions(model, 2);
  p1->SetOptVal(0, "0");
  p2->SetOptVal(0, "1");
  p3->SetOptVal(0, "2");
  // Multi-digit values are copied to the linked attributes unchanged.
  p3->SetOptVal(1, "01");
  model.Evaluation();
  EXPECT_EQ(p1->Link(), p3);
  EXPECT_EQ(p2->Link(), p3);
  EXPECT_EQ(p3->Link(), nullptr);
  for (int o = 0; o < 2; ++o) {
    EXPECT_EQ(p1->GetOptVal(o), p3->GetOptVal(o));
    EXPECT_EQ(p2->GetOptVal(o), p3->GetOptVal(o));
  }
  // Linking again gives the same links.
  model.LinkAttributes();
  EXPECT_EQ(p1->Link(), p3);
  EXPECT_EQ(p2->Link(), p3);
  EXPECT_EQ(p3->Link(), nullptr);
}

TEST_F(Linking, UniqueAggregateIsPreferredAndFeedsTheParent) {
  TZolmAttribute* q = Basic("quality", 3);
  TZolmAttribute* other = Basic("other", 3);
  TZolmAttribute* user = Aggregate("user", 3, {q, other}, MaxRules(3, 3, 2));
  TZolmAttribute* m1 = Basic("m1", 3);
  TZolmAttribute* m2 = Basic("m2", 3);
  // A single aggregate named quality is chosen over the basics before and after it, regardless of
  // position.
  TZolmAttribute* quality = Aggregate("quality", 3, {m1, m2}, MaxRules(3, 3, 2));
  TZolmAttribute* q2 = Basic("quality", 3);  // a later basic of the same name
  model.Root()->AddAttribute(user);
  model.Root()->AddAttribute(quality);
  model.Root()->AddAttribute(Aggregate("w", 3, {q2}, {Single(0), Single(1), Single(2)}));
  EXPECT_EQ(model.LinkAttributeByName("quality"), quality);
  SetOptions(model, 1);
  q->SetOptVal(0, "0");
  other->SetOptVal(0, "0");
  m1->SetOptVal(0, "2");
  m2->SetOptVal(0, "1");
  model.Evaluation();
  EXPECT_EQ(q->Link(), quality);
  EXPECT_EQ(q2->Link(), quality);
  // quality = max(2, 1) = 2 is copied into q, so user = max(2, 0) = 2.
  EXPECT_EQ(q->GetOptVal(0), "2");
  EXPECT_EQ(user->GetOptVal(0), "2") << "the parent's function sees the linked value";
}

TEST_F(Linking, TwoAggregatesOfTheNameLeaveTheBasicToOtherBasics) {
  TZolmAttribute* q1 = Basic("quality", 2);
  TZolmAttribute* q2 = Basic("quality", 2);
  TZolmAttribute* qOdd = Basic("quality", 3);
  // Two aggregates share the name, so neither is preferred and the last basic, q2, becomes the
  // target.
  model.Root()->AddAttribute(Aggregate("quality", 2, {Basic("a", 2)}, {Single(0), Single(1)}));
  model.Root()->AddAttribute(Aggregate("quality", 2, {Basic("b", 2)}, {Single(0), Single(1)}));
  model.Root()->AddAttribute(
      Aggregate("u", 2, {q1, qOdd, q2}, std::vector<TRuleValue>(12, Single(0))));
  EXPECT_EQ(model.LinkAttributeByName("quality"), q2);
  model.LinkAttributes();
  EXPECT_EQ(q1->Link(), q2);
  // qOdd has 3 values against q2's 2, so its scale is unequal and it stays unlinked.
  EXPECT_EQ(qOdd->Link(), nullptr) << "unequal scale";
  EXPECT_EQ(q2->Link(), nullptr);
}

TEST_F(Linking, NoLinkIntoTheOwnSubtreeNorAcrossLetterCase) {
  TZolmAttribute* inner = Basic("quality", 2);
  // Linking inner to quality would make quality depend on itself, so inner stays unlinked.
  TZolmAttribute* quality = Aggregate("quality", 2, {inner, Basic("x", 2)}, MaxRules(2, 2, 1));
  TZolmAttribute* upper = Basic("Quality", 2);
  model.Root()->AddAttribute(quality);
  model.Root()->AddAttribute(Aggregate("u", 2, {upper}, {Single(0), Single(1)}));
  model.LinkAttributes();
  EXPECT_EQ(inner->Link(), nullptr);
  EXPECT_EQ(upper->Link(), nullptr);
  // Names match only with the same letter case, so "QUALITY" finds nothing.
  EXPECT_EQ(model.LinkAttributeByName("QUALITY"), nullptr);
}

TEST_F(Linking, UnequalScalesPreventALink) {
  struct Case {
    const char* what;
    std::function<void(TZolmDiscreteScale&)> change;
  };
  const Case cases[] = {
      {"equal", [](TZolmDiscreteScale&) {}},
      {"value count", [](TZolmDiscreteScale& s) { s.AddValue("v3"); }},
      {"order", [](TZolmDiscreteScale& s) { s.SetOrder(ordDescending); }},
      {"value name", [](TZolmDiscreteScale& s) { s.SetNames(1, "other"); }},
      {"value description", [](TZolmDiscreteScale& s) { s.SetDescriptions(2, "high"); }},
      {"unit", [](TZolmDiscreteScale& s) { s.SetScaleUnit("EUR"); }},
      {"bad values", [](TZolmDiscreteScale& s) { s.SetBad(0); }},
      {"good values", [](TZolmDiscreteScale& s) { s.SetGood(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZolmModel m;
    m.Settings().SetLinking(true);
    TZolmAttribute* first = Basic("price", 3);
    TZolmAttribute* last = Basic("price", 3);
    // Only the later attribute's scale is changed. Scale equality must cover value count, order,
    // value names, value descriptions, unit, and bad and good values for only the "equal" case to
    // link.
    c.change(*static_cast<TZolmDiscreteScale*>(last->Scale()));
    m.Root()->AddAttribute(first);
    m.Root()->AddAttribute(last);
    m.LinkAttributes();
    EXPECT_EQ(first->Link() == last, std::string(c.what) == "equal");
  }
  // Without a scale, only to a target without one.
  TZolmAttribute* bare1 = new TZolmAttribute("bare");
  TZolmAttribute* bare2 = new TZolmAttribute("bare");
  TZolmAttribute* scaled = Basic("scaled", 2);
  TZolmAttribute* scaled2 = new TZolmAttribute("scaled");
  model.Root()->AddAttribute(bare1);
  model.Root()->AddAttribute(bare2);
  model.Root()->AddAttribute(scaled2);
  model.Root()->AddAttribute(scaled);
  model.LinkAttributes();
  EXPECT_EQ(bare1->Link(), bare2);
  EXPECT_EQ(scaled2->Link(), nullptr);
}

TEST_F(Linking, NeverMakesACycle) {
  // x (named B) sits under aggregate A and would link to aggregate B; z
  // (named A) sits under B and would link to A: the second link would close
  // a loop A -> x -> B -> z -> A and is refused.
  TZolmAttribute* x = Basic("B", 2);
  TZolmAttribute* y = Basic("y", 2);
  TZolmAttribute* z = Basic("A", 2);
  TZolmAttribute* w = Basic("w", 2);
  TZolmAttribute* A = Aggregate("A", 2, {x, y}, MaxRules(2, 2, 1));
  TZolmAttribute* B = Aggregate("B", 2, {z, w}, MaxRules(2, 2, 1));
  model.Root()->AddAttribute(A);
  model.Root()->AddAttribute(B);
  SetOptions(model, 1);
  y->SetOptVal(0, "0");
  z->SetOptVal(0, "1");
  w->SetOptVal(0, "0");
  // In pre-order x is met first and links to B. z would then link to A, but A already reaches z
  // through x → B → z, so that link is refused.
  model.Evaluation();
  EXPECT_EQ(x->Link(), B);
  EXPECT_EQ(z->Link(), nullptr);
  // B = max(z = 1, w = 0) = 1, and A = max(x = B = 1, y = 0) = 1.
  EXPECT_EQ(B->GetOptVal(0), "1");
  EXPECT_EQ(A->GetOptVal(0), "1");
  // Stable when run again.
  model.LinkAttributes();
  EXPECT_EQ(x->Link(), B);
  EXPECT_EQ(z->Link(), nullptr);
}

// The linking rule step by step: for each basic attribute in pre-order,
// LinkAttributeByName on the tree as it stands, refused when the target is
// the attribute itself, has an unequal scale, or depends on the attribute
// through inputs, links of aggregate attributes and the links made so far
// in this pass (links still left from an earlier pass do not count).
void ReferenceLinking(TZolmModel& m) {
  std::vector<TZolmAttribute*> order;
  m.ForEachAttribute([&](TZolmAttribute* a, int) { order.push_back(a); });
  std::set<const TZolmAttribute*> made;
  // Depth-first search over everything `from` depends on. The target test comes before the seen
  // check, so the start node itself can match.
  auto reaches = [&](const TZolmAttribute* from, const TZolmAttribute* to) {
    std::set<const TZolmAttribute*> seen;
    std::vector<const TZolmAttribute*> stack{from};
    while (!stack.empty()) {
      const TZolmAttribute* a = stack.back();
      stack.pop_back();
      if (a == to) return true;
      if (!seen.insert(a).second) continue;
      // Links of basics count only once they are set in this pass. Stale links on basics not yet
      // visited are ignored, as the rule requires.
      if (a->Link() != nullptr && (a->IsAggregate() || made.count(a) != 0)) {
        stack.push_back(a->Link());
      }
      for (int b = 0; b < a->InpCount(); ++b) stack.push_back(a->GetInputs(b));
    }
    return false;
  };
  for (TZolmAttribute* x : order) {
    if (x->IsAggregate()) continue;
    TZolmAttribute* t = m.LinkAttributeByName(x->GetName());
    if (t != nullptr) {
      const bool scales = x->Scale() == nullptr
                              ? t->Scale() == nullptr
                              : t->Scale() != nullptr && x->Scale()->Equal(t->Scale());
      // A refused or missing target still overwrites the basic's old link with null.
      if (t == x || !scales || reaches(t, x)) t = nullptr;
    }
    x->SetLink(t);
    // Recorded only after the link is set, so later reachability checks follow it.
    made.insert(x);
  }
}

TEST_F(Linking, MatchesTheStepByStepRuleOnRandomTrees) {
  std::mt19937 rng(4242);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    TZolmModel m;
    m.Settings().SetLinking(true);
    std::vector<TZolmAttribute*> all;
    // Between 2 and 40 attributes, with five names. One in ten has no scale, one in ten a 3-valued
    // scale, and the rest 2 values. Each parent is the root or an earlier attribute, so the result
    // is a random forest.
    for (int k = pick(2, 40); k > 0; --k) {
      auto* att = new TZolmAttribute(names[pick(0, 4)]);
      const int kind = pick(0, 9);
      if (kind > 0) att->SetScale(NumberedScale(kind == 1 ? 3 : 2));
      const int parent = pick(-1, static_cast<int>(all.size()) - 1);
      (parent < 0 ? m.Root() : all[static_cast<std::size_t>(parent)])->AddAttribute(att);
      all.push_back(att);
    }
    // Links left from an earlier pass on some basic attributes.
    std::vector<TZolmAttribute*> stale(all.size(), nullptr);
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Stale links may point anywhere, even to the attribute itself. Aggregates are reset to no
      // link.
      if (all[i]->IsBasic() && pick(0, 3) == 0)
        stale[i] = all[static_cast<std::size_t>(pick(0, static_cast<int>(all.size()) - 1))];
      all[i]->SetLink(stale[i]);
    }
    m.LinkAttributes();
    std::vector<TZolmAttribute*> got;
    for (TZolmAttribute* a : all) got.push_back(a->Link());
    // The stale links are put back so that the reference pass starts from the same state as
    // LinkAttributes did.
    for (std::size_t i = 0; i < all.size(); ++i) all[i]->SetLink(stale[i]);
    ReferenceLinking(m);
    for (std::size_t i = 0; i < all.size(); ++i) {
      ASSERT_EQ(got[i], all[i]->Link()) << "attribute " << i;
    }
    // No cycle: the dependency walk of an evaluation ends without error.
    EXPECT_NO_THROW(m.Root()->Evaluate(0));
  }
}

TEST_F(Linking, ALoopMadeByHandIsReportedNotFollowed) {
  TZolmAttribute* x = Basic("x", 2);
  TZolmAttribute* z = Basic("z", 2);
  TZolmAttribute* A = Aggregate("A", 2, {x}, {Single(0), Single(1)});
  TZolmAttribute* B = Aggregate("B", 2, {z}, {Single(0), Single(1)});
  model.Root()->AddAttribute(A);
  model.Root()->AddAttribute(B);
  // A depends on B through x, and B on A through z, which LinkAttributes would never produce.
  x->SetLink(B);
  z->SetLink(A);
  SetOptions(model, 1);
  EXPECT_THROW(model.Root()->Evaluate(1), EZolmError);
  EXPECT_THROW(A->EvalOpts(0), EZolmError);
  TAttributeStrings values;
  A->GetOptVector(0, values);  // ends, and collects nothing basic
  // The single entry is A's own; the loop adds nothing more.
  EXPECT_EQ(values.Count(), 1);
}

TEST_F(Linking, EvalOptsNeedsTheLinkEntry) {
  TZolmAttribute* p1 = Basic("p", 2);
  TZolmAttribute* p2 = Basic("p", 2);
  model.Root()->AddAttribute(p1);
  model.Root()->AddAttribute(p2);
  model.LinkAttributes();
  ASSERT_EQ(p1->Link(), p2);
  // No options are set, so p2's list has only the entry at index 0.
  p2->SetOptVal(0, "1");
  p1->EvalOpts(0);
  EXPECT_EQ(p1->GetOptVal(0), "1");
  try {
    // The linked target has no value at index 3, so reading through the link raises a list index
    // error with that index.
    p1->EvalOpts(3);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (3)");
  }
}

// ---- Value vectors and sensitivity ----

class Sensitivity : public ::testing::Test {
 protected:
  // top = min(a + b, 2) over a (3 values) and b (2 values); b2 is linked to b.
  void SetUp() override {
    model.Settings().SetLinking(true);
    a = Basic("a", 3);
    b = Basic("b", 2);
    b2 = Basic("b", 2);
    std::vector<TRuleValue> sum;
    for (int x = 0; x < 3; ++x) {
      for (int y = 0; y < 2; ++y) sum.push_back(Single(std::min(x + y, 2)));
    }
    inner = Aggregate("inner", 3, {a, b2}, sum);
    top = Aggregate("top", 3, {inner, b}, MaxRules(3, 2, 2));
    model.Root()->AddAttribute(top);
    SetOptions(model, 2);
    // Option 0: b2 follows b = 0, inner = min(1 + 0, 2) = 1, and top = max(1, 0) = 1. Option 1:
    // inner = min({0, 2} + 1, 2) = "12", and top = max(inner, 1) = "12".
    a->SetOptVal(0, "1");
    b->SetOptVal(0, "0");
    a->SetOptVal(1, "02");
    b->SetOptVal(1, "1");
    model.Evaluation();
    ASSERT_EQ(b2->Link(), b);
  }
  std::vector<std::string> Strings(const TAttributeStrings& l) {
    std::vector<std::string> out;
    // Copies the display strings in list order for whole-list comparison.
    for (int i = 0; i < l.Count(); ++i) out.push_back(l.Strings(i));
    return out;
  }
  TZolmModel model;
  TZolmAttribute *a, *b, *b2, *inner, *top;
};

TEST_F(Sensitivity, ValueVectorFollowsLinksAndListsEachBasicOnce) {
  TAttributeStrings values;
  top->GetOptVector(0, values);
  // The first entry is the attribute itself. b2 links to b, so b is listed once and b2 not at all.
  ASSERT_EQ(values.Count(), 3);
  EXPECT_EQ(values.Objects(0), top);
  EXPECT_EQ(values.Objects(1), a);
  EXPECT_EQ(values.Objects(2), b);
  EXPECT_EQ(Strings(values), (std::vector<std::string>{"1", "1", "0"}));
  values.PutString(1, "2");
  // Writing the vector back sets the basic values; a's entry at index 1 becomes "2".
  top->SetOptVector(0, values);
  EXPECT_EQ(a->GetOptVal(0), "2");
}

TEST_F(Sensitivity, OneStepDownAndUpAndEverythingRestored) {
  const auto before = Snapshot(model);
  TAttributeStrings val, low, high;
  top->Sensitivity(0, val, low, high);
  EXPECT_EQ(Strings(val), (std::vector<std::string>{"1", "1", "0"}));
  // a: 0 gives 0, 2 gives 2; b: nothing below 0, 1 gives min(1+1,2) = 2.
  EXPECT_EQ(Strings(low), (std::vector<std::string>{"", "0", ""}));
  // The top entry itself never has a low or high value, so position 0 is "" in both lists.
  EXPECT_EQ(Strings(high), (std::vector<std::string>{"", "2", "2"}));
  // Every probe value is undone, so the snapshot taken before must equal the one after.
  EXPECT_EQ(Snapshot(model), before);

  // Option 1: a = {0, 2}, b = 1: a's lowest is 0 (no step down), its highest
  // 2 (no step up); b steps down to 0: {0, 2} -> top = max(min(a, 2), 0) = "02".
  top->Sensitivity(1, val, low, high);
  EXPECT_EQ(Strings(low), (std::vector<std::string>{"", "", "02"}));
  EXPECT_EQ(Strings(high), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Snapshot(model), before);
}

TEST_F(Sensitivity, UndefinedResultShowsAsStarAndFailuresRestore) {
  // Make inner undetermined for a = 0: top for a = 0, b = 0 is then "".
  inner->Funct()->SetRule(0, {0, 2, false});
  model.Evaluation();
  const auto before = Snapshot(model);
  TAttributeStrings val, low, high;
  top->Sensitivity(0, val, low, high);
  EXPECT_EQ(low.Strings(1), "*");
  EXPECT_EQ(Snapshot(model), before);

  // A rule that fails only when a is moved up: the error passes out, the
  // values are back as they were.
  inner->Funct()->SetRule(4, {0, 999, false});
  EXPECT_THROW(top->Sensitivity(0, val, low, high), ERangeError);
  EXPECT_EQ(Snapshot(model), before);
}

}  // namespace
}  // namespace zolm
