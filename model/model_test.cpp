/*
 * Tests of TZolmModel: defaults and Clear, per-option selection flags, option edits that must
 * reach every attribute's option values, statistics, lookups by name, scale listings, joining an
 * attribute with its single input, and the default scale. The helpers build attributes that take
 * over raw scale pointers, so each test's objects are freed with the model. Fixture builds root ->
 * A (B, C) with three options, and each value names its attribute and option, so any shift shows
 * up in the expected strings.
 */
#include "model/model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/function.h"
#include "model/test_support.h"

namespace zolm {
namespace {

class ModelTest : public test::ZolmLeakCheck {};

// A scale of the given values and name, as a raw pointer for an attribute to take over.
TZolmDiscreteScale* NewNamedScale(std::vector<std::string> Names, std::string Name = {}) {
  // The scale is returned unowned; once NewAttWithScale wraps it in a unique_ptr the attribute
  // owns it, and a scale never given to an attribute must be deleted by the test.
  auto* S = new TZolmDiscreteScale();
  S->SetName(Name);
  for (const auto& N : Names) S->AddValue(N);
  return S;
}

// The new attribute takes Scale over; tests keep the pointer to compare against.
TZolmAttribute* NewAttWithScale(const std::string& Name, TZolmScale* Scale = nullptr,
                                std::vector<TZolmAttribute*> Inputs = {}) {
  auto* A = new TZolmAttribute(Name, "");
  // A null Scale gives an attribute without a scale, which LookupsByName relies on.
  A->SetScale(std::unique_ptr<TZolmScale>(Scale));
  for (auto* I : Inputs) A->AddAttribute(I);
  return A;
}

// Names are joined with no separator, so "o0newo1o2" reads as the four options o0, new, o1, o2.
std::string OptionNames(const TZolmModel& M) {
  std::string S;
  for (const auto& E : M.Options()) S += E.String;
  return S;
}

TEST_F(ModelTest, NewModel) {
  TZolmModel M;
  ASSERT_NE(M.Root(), nullptr);
  EXPECT_EQ(M.Root()->GetName(), "Root");
  EXPECT_EQ(M.Root()->InpCount(), 0);
  EXPECT_EQ(M.OptionCount(), 0);
  EXPECT_EQ(M.First(), nullptr);
  EXPECT_EQ(M.ModelName(), "");
  EXPECT_TRUE(M.Modified());
  EXPECT_TRUE(M.GetEvaluate());
  EXPECT_EQ(M.Groups(), 1);
  EXPECT_FALSE(M.LoadedFromKEL());
  EXPECT_EQ(TZolmModel::VersionString(), "5.02");
  EXPECT_EQ(M.ClassName(), "TZolmModel");

  M.Root()->AddAttribute(NewAttWithScale("car"));
  EXPECT_EQ(M.ModelName(), "car");
  M.SetName("model");
  M.AddOption("o1");
  M.Settings().SetLinking(true);
  M.SetModified(false);
  M.SetEvaluate(false);
  M.Clear();  // a new root; names, options and settings stay
  EXPECT_EQ(M.Root()->InpCount(), 0);
  EXPECT_EQ(M.GetName(), "model");
  EXPECT_EQ(M.OptionCount(), 1);
  EXPECT_TRUE(M.Linking());
  EXPECT_TRUE(M.Modified());
  EXPECT_TRUE(M.GetEvaluate());
}

TEST_F(ModelTest, SelectionFlags) {
  TZolmModel M;
  // An index past the stored flags reads as selected.
  EXPECT_TRUE(M.GetSelected(0));
  EXPECT_TRUE(M.GetSelected(100));
  M.SetSelected(3, false);
  // Clearing flag 3 on a model with no flags stores flags 0..2 as selected, giving "1110".
  EXPECT_EQ(M.SelectedString(), "1110");
  EXPECT_FALSE(M.GetSelected(3));
  EXPECT_THROW(M.GetSelected(-1), EListError);

  TZolmModel N;
  N.AddOption("a");
  N.AddOption("b");
  N.SetSelected(1, false);
  N.SetSelected(0, true);
  ASSERT_EQ(N.SelectedString(), "10");
  N.InsertOption(0, "new");
  // The option inserted at 0 brings a selected flag with it: "10" becomes "110".
  EXPECT_EQ(N.SelectedString(), "110");
  N.DeleteOption(0);
  EXPECT_EQ(N.SelectedString(), "10");
  N.InsertOption(2, "c");  // beyond the flags: they stay as they are
  EXPECT_EQ(N.SelectedString(), "10");
  N.DeleteOption(2);
  EXPECT_EQ(N.SelectedString(), "10");
}

// root -> A (B, C); options o0..o2
struct Fixture {
  TZolmModel M;
  TZolmAttribute *A, *B, *C;
  Fixture() {
    B = NewAttWithScale("B", NewNamedScale({"l", "h"}));
    C = NewAttWithScale("C", NewNamedScale({"l", "h"}));
    A = NewAttWithScale("A", NewNamedScale({"l", "m", "h"}), {B, C});
    M.Root()->AddAttribute(A);
    for (int i = 0; i < 3; ++i) {
      M.AddOption("o" + std::to_string(i));
      // The value of X for option i is its name plus i, e.g. "B1" for B and option 1.
      for (TZolmAttribute* X : {A, B, C}) X->SetOptVal(i, X->GetName() + std::to_string(i));
    }
  }
  std::string Values(const TZolmAttribute* X) const {
    std::string S;
    // Brackets make empty entries visible as "[]".
    for (int i = 0; i < X->OptCount(); ++i) S += "[" + X->GetOptVal(i) + "]";
    return S;
  }
};

TEST_F(ModelTest, OptionInsertionAndDeletionReachEveryAttribute) {
  Fixture F;
  F.M.InsertOption(1, "new");
  EXPECT_EQ(OptionNames(F.M), "o0newo1o2");
  // The new option gets an empty value in every attribute, including the nested B and C.
  EXPECT_EQ(F.Values(F.B), "[B0][][B1][B2]");
  EXPECT_EQ(F.Values(F.A), "[A0][][A1][A2]");
  F.M.DeleteOption(0);
  EXPECT_EQ(OptionNames(F.M), "newo1o2");
  // Deleting option 0 drops C0; the empty value from the insertion is now first.
  EXPECT_EQ(F.Values(F.C), "[][C1][C2]");
  // Bad indices fail before anything changes.
  EXPECT_THROW(F.M.InsertOption(4, "x"), EListError);
  EXPECT_THROW(F.M.DeleteOption(3), EListError);
  EXPECT_THROW(F.M.DeleteOption(-1), EListError);
  EXPECT_EQ(OptionNames(F.M), "newo1o2");
  EXPECT_EQ(F.Values(F.C), "[][C1][C2]");
  EXPECT_EQ(F.M.Root()->OptCount(), 0);  // the root is not an attribute of the model
}

TEST_F(ModelTest, CopyExchangeAndMoveOptions) {
  Fixture F;
  F.M.CopyOption(0, 2);
  // CopyOption overwrites option 2's values with option 0's; option names are not copied.
  EXPECT_EQ(F.Values(F.B), "[B0][B1][B0]");
  EXPECT_EQ(OptionNames(F.M), "o0o1o2");

  F.M.AddOption("o3");
  F.M.AddOption("o4");
  F.M.AddOption("o5");
  F.M.SetSelected(0, false);
  F.M.ExchangeOption(0, 5);  // attributes hold three entries: padded to six first
  EXPECT_EQ(OptionNames(F.M), "o5o1o2o3o4o0");
  // A held [A0][A1][A0] after the copy; padding gives [A0][A1][A0][][][], and swapping entries 0
  // and 5 gives [][A1][A0][][][A0].
  EXPECT_EQ(F.Values(F.A), "[][A1][A0][][][A0]");
  // The cleared flag of option 0 moves with it to position 5.
  EXPECT_EQ(F.M.SelectedString(), "111110");
  EXPECT_THROW(F.M.ExchangeOption(0, 6), EListError);

  // Moving the first option up and the last one down change nothing.
  F.M.MoveOptionUp(0);
  F.M.MoveOptionDown(5);
  EXPECT_EQ(OptionNames(F.M), "o5o1o2o3o4o0");
  F.M.MoveOptionUp(1);
  EXPECT_EQ(OptionNames(F.M), "o1o5o2o3o4o0");
  EXPECT_EQ(F.Values(F.C), "[C1][][C0][][][C0]");
  F.M.MoveOptionDown(0);
  EXPECT_EQ(OptionNames(F.M), "o5o1o2o3o4o0");
}

TEST_F(ModelTest, Statistics) {
  Fixture F;
  F.A->SetFunct(std::make_unique<TZolmFunction>());
  // C linked to B counts as linked, not basic, so only B is basic.
  F.C->SetLink(F.B);
  TZolmModelStatistics S;
  // A stale count shows that Statistics overwrites the result instead of adding to it.
  S.Attributes = 99;
  F.M.Statistics(S);
  EXPECT_EQ(S.Attributes, 3);
  EXPECT_EQ(S.BasicAttributes, 1);
  EXPECT_EQ(S.LinkedAttributes, 1);
  EXPECT_EQ(S.AggregateAttributes, 1);
  EXPECT_EQ(S.ChainAttributes, 0);
  EXPECT_EQ(S.Scales, 3);
  EXPECT_EQ(S.Functions, 1);
  EXPECT_EQ(S.Options, 3);
  EXPECT_EQ(S.Depth, 1);
  EXPECT_DOUBLE_EQ(S.Width, 2.0);

  TZolmModel Empty;
  Empty.Statistics(S);
  EXPECT_EQ(S.Attributes, 0);
  EXPECT_EQ(S.Width, 0.0);
}

TEST_F(ModelTest, LookupsByName) {
  TZolmModel M;
  // root -> x1 (x2 (x3), y), x4 ; x3 linked
  auto* X3 = NewAttWithScale("x");
  auto* X2 = NewAttWithScale("x", nullptr, {X3});
  auto* X1 = NewAttWithScale("x", nullptr, {X2, NewAttWithScale("y")});
  auto* X4 = NewAttWithScale("x");
  M.Root()->AddAttribute(X1);
  M.Root()->AddAttribute(X4);
  // AttributeByName returns the first match in pre-order, matches case exactly and never returns
  // the root.
  EXPECT_EQ(M.AttributeByName("x"), X1);
  EXPECT_EQ(M.AttributeByName("X"), nullptr);
  EXPECT_EQ(M.AttributeByName("Root"), nullptr);
  // X3 and X4 are both unlinked basic attributes named x; the later one in pre-order, X4, is
  // returned.
  EXPECT_EQ(M.InputAttributeByName("x"), X4);
  X4->SetLink(X3);
  EXPECT_EQ(M.InputAttributeByName("x"), X3);
  X3->SetLink(X4);
  EXPECT_EQ(M.InputAttributeByName("x"), X4);  // no unlinked basic one: the last other one
  EXPECT_EQ(M.InputAttributeByName("z"), nullptr);
}

TEST_F(ModelTest, ScaleListings) {
  TZolmModel M;
  auto* S1 = NewNamedScale({"l", "h"}, "two");
  auto* S2 = NewNamedScale({"l", "h"}, "two");  // the same text, another object
  auto* S3 = NewNamedScale({"a", "b", "c"}, "three");
  auto* S4 = NewNamedScale({"l", "h"}, "other");  // a different name is still an equal scale
  auto* Q = NewAttWithScale("q", S3);
  M.Root()->AddAttribute(
      NewAttWithScale("p", S1, {NewAttWithScale("r", S2), NewAttWithScale("s", S4)}));
  M.Root()->AddAttribute(Q);

  TScaleStrings Str;
  // S2 has the same name and values as S1 and is not listed again; S4 differs only in name and
  // gets its own entry. Entry 0 stands for no scale.
  M.GetScaleStrings(Str, nullptr, nullptr);
  ASSERT_EQ(Str.Count(), 4);
  EXPECT_EQ(Str[0], "<undefined>");
  EXPECT_EQ(Str.Objects(0), nullptr);
  EXPECT_EQ(Str[1], "two+ l(-);h(+)");
  EXPECT_EQ(Str.Objects(1), S1);
  EXPECT_EQ(Str[2], "other+ l(-);h(+)");
  EXPECT_EQ(Str[3], "three+ a(-);b;c(+)");

  M.GetScaleStrings(Str, Q, S1);  // Q's subtree first; only scales compatible with S1
  ASSERT_EQ(Str.Count(), 2);
  EXPECT_EQ(Str[0], "two+ l(-);h(+)");
  // The three-valued scale is left out because it is not compatible with S1.
  EXPECT_EQ(Str[1], "other+ l(-);h(+)");

  M.GetScaleStrings(Str, Q, nullptr);
  EXPECT_EQ(Str[1], "three+ a(-);b;c(+)");

  // The expectation shows one entry per group of equal scales, named by the first attribute
  // holding one: p covers p, r and s; q is alone.
  M.GetDifferentScales(Str);
  ASSERT_EQ(Str.Count(), 2);
  EXPECT_EQ(Str[0], "p");
  EXPECT_EQ(Str.Objects(0), S1);
  EXPECT_EQ(Str[1], "q");
}

TEST_F(ModelTest, JoinAttributes) {
  TZolmModel M;
  auto* Desc = NewAttWithScale("", nullptr, {NewAttWithScale("leaf")});
  auto* Antec = new TZolmAttribute("mid", "middle");
  Antec->SetScale(std::unique_ptr<TZolmScale>(NewNamedScale({"a", "b"})));
  Antec->AddAttribute(Desc);
  auto* Other = NewAttWithScale("other");
  M.Root()->AddAttribute(NewAttWithScale("first"));
  M.Root()->AddAttribute(Antec);
  M.Root()->AddAttribute(Other);
  Other->SetLink(Antec);

  // Desc is an input of mid, not of first.
  EXPECT_EQ(M.JoinAttributes(M.Root()->GetInputs(0), Desc), nullptr);  // not its input
  EXPECT_EQ(M.JoinAttributes(M.Root(), M.First()), nullptr);           // the root stays
  EXPECT_EQ(M.JoinAttributes(Antec, nullptr), nullptr);

  const TZolmScale* Scale = Antec->Scale();
  // Desc takes Antec's place as root input 1 and takes its name, description and the very same
  // scale object; Other's link to Antec is cleared.
  EXPECT_EQ(M.JoinAttributes(Antec, Desc), Desc);
  EXPECT_EQ(M.Root()->GetInputs(1), Desc);
  EXPECT_EQ(Desc->Parent(), M.Root());
  EXPECT_EQ(Desc->GetName(), "mid");
  EXPECT_EQ(Desc->GetDescription(), "middle");
  EXPECT_EQ(Desc->Scale(), Scale);
  EXPECT_EQ(Other->Link(), nullptr);
  EXPECT_EQ(M.Root()->InpCount(), 3);

  // Two inputs: nothing happens.
  EXPECT_EQ(M.JoinAttributes(M.Root(), Desc), nullptr);
  Desc->AddAttribute(NewAttWithScale("second"));
  // Desc now has two inputs, so it cannot be joined either.
  EXPECT_EQ(M.JoinAttributes(Desc, Desc->GetInputs(0)), nullptr);

  // Without a parent the kept attribute becomes a parentless top attribute.
  auto* Lone = NewAttWithScale("lone", NewNamedScale({"x", "y"}));
  auto* Kept = NewAttWithScale("kept", NewNamedScale({"u", "v"}));
  Lone->AddAttribute(Kept);
  EXPECT_EQ(M.JoinAttributes(Lone, Kept), Kept);
  EXPECT_EQ(Kept->Parent(), nullptr);
  EXPECT_EQ(Kept->GetName(), "kept");
  EXPECT_EQ(Kept->DiscreteScale()->GetNames(0), "u");
  // Kept belongs to no model, so the test frees it itself.
  delete Kept;
}

TEST_F(ModelTest, DefaultScaleIsDroppedWithItsOwner) {
  TZolmModel M;
  auto* S = NewNamedScale({"a", "b"});
  auto* A = NewAttWithScale("a", S);
  M.Root()->AddAttribute(A);
  EXPECT_EQ(M.DefaultScale(), nullptr);
  M.SetDefaultScale(S);
  EXPECT_EQ(M.DefaultScale(), S);
  // Deleting A also destroys S, so the model must stop reporting S as its default scale.
  M.Root()->DeleteChild(A);
  // A new scale may take the freed address; it is still not the default scale.
  auto* Again = NewNamedScale({"c"});
  EXPECT_EQ(M.DefaultScale(), nullptr);
  delete Again;
}

}  // namespace
}  // namespace zolm
