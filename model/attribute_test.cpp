/*
 * Exercises TZolmAttribute through its public surface: tree shape queries, input edits, the
 * hand-back ownership of scales and functions, descendant collections, walks over very deep
 * chains, function eligibility, and the option value string, single value and value set
 * conversions, ending with ScaleValueIndex. Trees are built bottom-up with NewAttOfSize, so each
 * top attribute owns its whole subtree and one delete frees everything. Each test runs under the
 * leak-check fixture, so whatever a test creates must be destroyed before it ends, which is why
 * removed inputs and handed-back objects are deleted or given back explicitly.
 */
#include "model/attribute.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/lists.h"
#include "model/function.h"
#include "model/scale.h"
#include "model/test_support.h"

namespace zolm {
namespace {

// Every test must leave the registry of live model objects as it found it.
class AttributeTest : public test::ZolmLeakCheck {};

using test::NewScale;
using test::SetOf;

// Returns an attribute the caller owns, with ScaleCount values on its scale when positive (no
// scale otherwise) and Inputs appended in order, each taken over as part of its subtree. The
// SetScale result is null here, since a new attribute has no scale.
TZolmAttribute* NewAttOfSize(const std::string& Name, int ScaleCount = 0,
                             std::vector<TZolmAttribute*> Inputs = {}) {
  auto* A = new TZolmAttribute(Name, "about " + Name);
  if (ScaleCount > 0) A->SetScale(NewScale(ScaleCount));
  for (auto* I : Inputs) A->AddAttribute(I);
  return A;
}

// Names in list order, so collections can be compared against expected pre-order sequences.
std::vector<std::string> Names(const TZolmAttributeList& L) {
  std::vector<std::string> Out;
  for (const TZolmAttribute* A : L) Out.push_back(A->GetName());
  return Out;
}

// Top -> A (A1, A2 (X)), B (B1)
struct Tree {
  // Owns the whole tree through Top; every other node is reached through Get.
  TZolmAttribute* Top;
  Tree() {
    Top = NewAttOfSize(
        "Top", 0,
        {NewAttOfSize("A", 0, {NewAttOfSize("A1"), NewAttOfSize("A2", 0, {NewAttOfSize("X")})}),
         NewAttOfSize("B", 0, {NewAttOfSize("B1")})});
  }
  ~Tree() { delete Top; }
  // Visits every node and keeps the last match, so with the unique names used here it is the one
  // node of that name; nullptr when none matches.
  TZolmAttribute* Get(const std::string& Name) const {
    TZolmAttribute* Found = nullptr;
    VisitPreOrder(Top, [&](TZolmAttribute* A, int) {
      if (A->GetName() == Name) Found = A;
    });
    return Found;
  }
};

// A1 gets "*" because A2 follows it; A2 and B1 get "+" as last inputs; X gets "%+" because its
// ancestor A2 is A's last input. The codes of Top's children are dropped, so A and B get "". A2's
// right neighbour is B1, the next attribute at depth 2 in pre-order.
TEST_F(AttributeTest, TreeQueries) {
  Tree T;
  struct Case {
    std::string Name;
    int Level;
    bool Basic;
    std::string Path;
    std::string Indent;
    std::string Right;  // "" for none
  };
  const std::vector<Case> Cases = {
      {"Top", 0, false, "\\Top", "", ""},
      {"A", 1, false, "\\Top\\A", "", "B"},
      {"A1", 2, true, "\\Top\\A\\A1", "*", "A2"},
      {"A2", 2, false, "\\Top\\A\\A2", "+", "B1"},  // the right neighbour need not be a sibling
      {"X", 3, true, "\\Top\\A\\A2\\X", "%+", ""},
      {"B", 1, false, "\\Top\\B", "", ""},
      {"B1", 2, true, "\\Top\\B\\B1", "+", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TZolmAttribute* A = T.Get(C.Name);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->Level(), C.Level);
    EXPECT_EQ(A->IsBasic(), C.Basic);
    EXPECT_EQ(A->IsAggregate(), !C.Basic);
    EXPECT_EQ(A->IsRoot(), C.Level == 0);
    EXPECT_EQ(A->ParentPath(), C.Path);
    EXPECT_EQ(A->TreeIndent(), C.Indent);
    EXPECT_EQ(A->Right() ? A->Right()->GetName() : "", C.Right);
  }
}

// Q contributes "|" because S follows it, P's code is dropped as a child of Top, and R, Q's only
// input, ends with "+".
TEST_F(AttributeTest, IndentShowsContinuingAncestors) {
  // Top -> P (Q (R), S): R's indent is "|+": P is a child of Top, Q has a sibling after it.
  auto* R = NewAttOfSize("R");
  auto* Top = NewAttOfSize("Top", 0,
                           {NewAttOfSize("P", 0, {NewAttOfSize("Q", 0, {R}), NewAttOfSize("S")})});
  EXPECT_EQ(R->TreeIndent(), "|+");
  delete Top;
}

// Affects is false for the attribute itself and for null; InpIndex sees only direct inputs, so the
// grandchild X gives -1.
TEST_F(AttributeTest, AncestryAndInputIndex) {
  Tree T;
  TZolmAttribute* A = T.Get("A");
  TZolmAttribute* X = T.Get("X");
  EXPECT_TRUE(X->Affects(A));
  EXPECT_TRUE(X->Affects(T.Top));
  EXPECT_FALSE(X->Affects(X));
  EXPECT_FALSE(A->Affects(X));
  EXPECT_FALSE(X->Affects(nullptr));
  EXPECT_TRUE(A->Depends(X));
  EXPECT_FALSE(X->Depends(A));
  EXPECT_EQ(A->InpIndex(T.Get("A2")), 1);
  EXPECT_EQ(A->InpIndex(X), -1);
  EXPECT_EQ(X->InpIndex(A), -1);
  EXPECT_EQ(X->Parent(), T.Get("A2"));
}

// Order concatenates input names. MoveChildUp(2) swaps c with b (abc to acb); MoveChildDown on
// input 0 swaps a with c (cab). Moves past either end throw and leave the order unchanged.
TEST_F(AttributeTest, ChildEdits) {
  auto* Top = NewAttOfSize("Top", 0, {NewAttOfSize("a"), NewAttOfSize("b"), NewAttOfSize("c")});
  auto Order = [&] {
    std::string S;
    for (int i = 0; i < Top->InpCount(); ++i) S += Top->GetInputs(i)->GetName();
    return S;
  };
  Top->MoveChildUp(2);
  EXPECT_EQ(Order(), "acb");
  Top->MoveChildDown(Top->GetInputs(0));
  EXPECT_EQ(Order(), "cab");
  EXPECT_THROW(Top->MoveChildUp(0), EListError);
  EXPECT_THROW(Top->MoveChildDown(2), EListError);
  EXPECT_THROW(Top->GetInputs(3), EListError);
  EXPECT_EQ(Order(), "cab");

  // The removed input is owned by the test from here and must be deleted to satisfy the fixture.
  TZolmAttribute* Taken = Top->RemoveChild(1);
  EXPECT_EQ(Taken->GetName(), "a");
  EXPECT_EQ(Taken->Parent(), Top);  // still names its former parent
  delete Taken;
  Top->DeleteChild(Top->GetInputs(0));
  EXPECT_EQ(Order(), "b");
  Top->DeleteChild(0);
  EXPECT_EQ(Top->InpCount(), 0);
  // Deleting the last input releases the input list, after which every indexed operation throws.
  EXPECT_EQ(Top->InputList(), nullptr);  // released with the last input
  EXPECT_THROW(Top->GetInputs(0), EListError);
  EXPECT_THROW(Top->DeleteChild(0), EListError);
  EXPECT_THROW(Top->MoveChildUp(1), EListError);
  Top->AddAttribute(nullptr);
  EXPECT_EQ(Top->InpCount(), 0);
  delete Top;
}

// The function is bound to Top before Top takes it. DeleteChildren drops function and inputs but
// keeps the scale and option entries; Clear then drops the scale and all entries while the name
// survives.
TEST_F(AttributeTest, DeleteChildrenAndClearReleaseEverything) {
  auto* Top = NewAttOfSize("Top", 3, {NewAttOfSize("a", 2), NewAttOfSize("b", 2)});
  auto F = std::make_unique<TZolmFunction>();
  F->SetAttribute(Top);
  Top->SetFunct(std::move(F));
  Top->SetOptVal(2, "1");
  Top->DeleteChildren();
  EXPECT_EQ(Top->Funct(), nullptr);
  EXPECT_EQ(Top->InpCount(), 0);
  EXPECT_NE(Top->Scale(), nullptr);
  EXPECT_EQ(Top->GetOptVal(2), "1");
  Top->Clear();
  EXPECT_EQ(Top->Scale(), nullptr);
  EXPECT_EQ(Top->OptCount(), 0);
  EXPECT_EQ(Top->GetName(), "Top");
  delete Top;
}

// Setting a scale or function hands the replaced object back: kept by a caller that holds the
// result, destroyed when the result is ignored. The attribute destroys what it still holds.
TEST_F(AttributeTest, SetScaleAndSetFunctHandTheReplacedObjectBack) {
  // The serial distinguishes a live object from a new one that happens to reuse a freed address.
  auto Alive = [](const TZolmObject* O, std::uint64_t Serial) {
    return ZolmObjects().Contains(O, Serial);
  };
  auto A = std::make_unique<TZolmAttribute>("A");
  A->AddAttribute(NewAttOfSize("in", 2));

  auto First = NewScale(2);
  const TZolmScale* FirstPtr = First.get();
  const std::uint64_t FirstSerial = First->Serial();
  EXPECT_EQ(A->SetScale(std::move(First)), nullptr);
  EXPECT_EQ(A->Scale(), FirstPtr);
  // Kept holds the first scale from here until it is handed back to A below.
  std::unique_ptr<TZolmScale> Kept = A->SetScale(NewScale(3));
  EXPECT_EQ(Kept.get(), FirstPtr);
  EXPECT_EQ(Kept->Count(), 2);
  EXPECT_EQ(A->Scale()->Count(), 3);
  const TZolmScale* Second = A->Scale();
  const std::uint64_t SecondSerial = Second->Serial();
  // The result is ignored, so the three-value scale is destroyed at once.
  A->SetScale(NewScale(4));
  EXPECT_FALSE(Alive(Second, SecondSerial));
  EXPECT_EQ(A->Scale()->Count(), 4);
  // Null takes the scale away and hands it back too.
  std::unique_ptr<TZolmScale> Taken = A->SetScale(nullptr);
  EXPECT_EQ(A->Scale(), nullptr);
  ASSERT_NE(Taken, nullptr);
  EXPECT_EQ(Taken->Count(), 4);
  // A had no scale, so null comes back and A owns the first scale again.
  EXPECT_EQ(A->SetScale(std::move(Kept)), nullptr);
  EXPECT_TRUE(Alive(FirstPtr, FirstSerial));

  auto F = std::make_unique<TZolmFunction>();
  F->SetAttribute(A.get());
  const TZolmFunction* FPtr = F.get();
  const std::uint64_t FSerial = F->Serial();
  EXPECT_EQ(A->SetFunct(std::move(F)), nullptr);
  EXPECT_EQ(A->Funct(), FPtr);
  EXPECT_TRUE(A->AffectsFunction());
  // Old holds the first function; it is given back to A at the end, so A.reset must destroy it.
  std::unique_ptr<TZolmFunction> Old = A->SetFunct(std::make_unique<TZolmFunction>());
  EXPECT_EQ(Old.get(), FPtr);
  const TZolmFunction* Held = A->Funct();
  const std::uint64_t HeldSerial = Held->Serial();
  A->SetFunct(nullptr);
  EXPECT_FALSE(Alive(Held, HeldSerial));
  EXPECT_EQ(A->Funct(), nullptr);
  A->SetFunct(std::move(Old));

  // The attribute destroys the scale and function it holds (the fixture checks that nothing
  // else is left).
  A.reset();
  EXPECT_FALSE(Alive(FirstPtr, FirstSerial));
  EXPECT_FALSE(Alive(FPtr, FSerial));
}

// L only refers to attributes the tree owns. B is added first to show that CollectBasic clears the
// list before collecting.
TEST_F(AttributeTest, Collections) {
  Tree T;
  TZolmAttributeList L(false, false, dupAccept);
  L.Add(T.Get("B"));  // cleared first
  T.Top->CollectBasic(L);
  EXPECT_EQ(Names(L), (std::vector<std::string>{"A1", "X", "B1"}));
  T.Top->CollectAggregate(L);
  EXPECT_EQ(Names(L), (std::vector<std::string>{"A", "A2", "B"}));
  T.Top->CollectInputs(L, nullptr);
  EXPECT_EQ(Names(L), (std::vector<std::string>{"A", "A1", "A2", "X", "B", "B1"}));
  // Linking X takes it out of the non-linked basic set, leaving A1 and B1.
  T.Get("X")->SetLink(T.Get("B1"));
  T.Top->CollectNonLinkedBasic(L);
  EXPECT_EQ(Names(L), (std::vector<std::string>{"A1", "B1"}));
  // A basic attribute has no descendants, so the list ends up empty.
  T.Get("A1")->CollectBasic(L);
  EXPECT_TRUE(L.IsEmpty());
}

// A chain 100,000 attributes deep: every walk and the destruction work without recursion.
TEST_F(AttributeTest, DeepChain) {
  // Each level adds one input, so Bottom sits at Level Depth. ParentPath holds Depth+1 one-letter
  // names, each preceded by "\": 2*Depth+2 characters. TreeIndent has a "%" for every ancestor
  // below Top's child (each is a last input), Depth-2 in all, then "+".
  constexpr int Depth = 100000;
  auto* Top = NewAttOfSize("t");
  TZolmAttribute* Bottom = Top;
  for (int i = 0; i < Depth; ++i) {
    auto* Next = NewAttOfSize("n");
    Bottom->AddAttribute(Next);
    Bottom = Next;
  }
  EXPECT_EQ(Bottom->Level(), Depth);
  EXPECT_EQ(Bottom->ParentPath().size(), 2u * Depth + 2);
  EXPECT_EQ(Bottom->TreeIndent(), std::string(Depth - 1, '%').substr(1) + "+");
  // Every depth holds one attribute, so there is no right neighbour.
  EXPECT_EQ(Bottom->Right(), nullptr);
  EXPECT_TRUE(Bottom->Affects(Top));
  TZolmAttributeList L(false, false, dupAccept);
  Top->CollectBasic(L);
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L[0], Bottom);
  int Visited = 0;
  VisitPreOrder(Top, [&](TZolmAttribute*, int) { ++Visited; });
  EXPECT_EQ(Visited, Depth + 1);
  // Destroys 100,001 attributes without recursion.
  delete Top;
}

// FunctionSize is the product of the inputs' value counts: 3*4*2 = 24. Four 256-value inputs give
// 2^32, beyond the int range, hence INT_MAX. Any input with fewer than two values, a missing
// scale, an own scale of fewer than two values or no inputs give -1, and CanSetAttribute agrees
// with CanCreateFunction in each case.
TEST_F(AttributeTest, FunctionEligibility) {
  struct Case {
    const char* Name;
    int Own;
    std::vector<int> Inputs;  // 0: an input without scale
    int Size;
  };
  const std::vector<Case> Cases = {
      {"three inputs", 3, {3, 4, 2}, 24},
      {"one-value input", 3, {3, 1}, -1},
      {"input without scale", 3, {3, 0}, -1},
      {"one-value own scale", 1, {2, 2}, -1},
      {"no own scale", 0, {2, 2}, -1},
      {"no inputs", 3, {}, -1},
      {"Integer range", 2, {256, 256, 256, 256}, INT_MAX},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* A = NewAttOfSize("a", C.Own);
    for (int n : C.Inputs) A->AddAttribute(NewAttOfSize("i", n));
    EXPECT_EQ(A->FunctionSize(), C.Size);
    EXPECT_EQ(A->CanCreateFunction(), C.Size > 0);
    EXPECT_EQ(TZolmFunction::CanSetAttribute(A), C.Size > 0);
    delete A;
  }
  EXPECT_FALSE(TZolmFunction::CanSetAttribute(nullptr));

  auto* A = NewAttOfSize("a", 3, {NewAttOfSize("x", 2), NewAttOfSize("y", 2)});
  EXPECT_TRUE(A->CanUseWeights());
  // A descending input scale still allows a function but not weights.
  A->GetInputs(1)->Scale()->SetOrder(ordDescending);
  EXPECT_TRUE(A->CanCreateFunction());
  EXPECT_FALSE(A->CanUseWeights());

  EXPECT_FALSE(A->AffectsFunction());
  EXPECT_FALSE(A->GetInputs(0)->AffectsFunction());
  A->SetFunct(std::make_unique<TZolmFunction>());
  EXPECT_TRUE(A->AffectsFunction());
  // True for the input because its parent now has a function.
  EXPECT_TRUE(A->GetInputs(0)->AffectsFunction());
  delete A;
}

TEST_F(AttributeTest, OptionValueStrings) {
  TZolmAttribute A("a");
  // Writing entry 1 pads entry 0 with "".
  A.SetOptVal(1, "0");
  EXPECT_EQ(A.GetOptVal(5), "");
  A.SetOptVal(5, "1");
  ASSERT_EQ(A.OptCount(), 6);
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(A.GetOptVal(i), "");
  EXPECT_EQ(A.GetOptVal(1), "0");
  EXPECT_EQ(A.GetOptVal(5), "1");
  // An empty value beyond the end stores nothing; inside the list it empties the entry without
  // shrinking it.
  A.SetOptVal(7, "");
  EXPECT_EQ(A.OptCount(), 6);
  A.SetOptVal(5, "");
  EXPECT_EQ(A.OptCount(), 6);
  EXPECT_EQ(A.GetOptVal(5), "");
  EXPECT_THROW(A.GetOptVal(-1), EListError);
  EXPECT_THROW(A.SetOptVal(-1, "1"), EListError);
  EXPECT_THROW(A.InsertOption(-1), EListError);

  // Inserting at 1 shifts "0" to entry 2. With seven entries, inserting at 7 appends and inserting
  // at 9 does nothing.
  A.InsertOption(1);
  EXPECT_EQ(A.GetOptVal(2), "0");
  A.InsertOption(7);  // at the end: appended
  EXPECT_EQ(A.OptCount(), 8);
  A.InsertOption(9);  // beyond: nothing
  EXPECT_EQ(A.OptCount(), 8);
  // Deleting entry 0 moves "0" back to entry 1; then entry 7 is beyond the seven entries left.
  A.DeleteOption(0);
  EXPECT_EQ(A.GetOptVal(1), "0");
  A.DeleteOption(7);  // beyond: nothing
  EXPECT_EQ(A.OptCount(), 7);
}

// On a three-value scale only the first character counts: "21" gives 2 and "0123" gives 0, while
// "5" is off the scale and "*", "" and "/" are not values.
TEST_F(AttributeTest, SingleValues) {
  TZolmAttribute A("a");
  A.SetOptVal(0, "21");
  EXPECT_EQ(A.GetOptValue(0), -1);  // no scale
  A.SetScale(NewScale(3));
  struct Case {
    std::string Text;
    int Value;
  };
  for (const Case& C :
       std::vector<Case>{{"21", 2}, {"*", -1}, {"", -1}, {"5", -1}, {"/", -1}, {"0123", 0}}) {
    A.SetOptVal(0, C.Text);
    EXPECT_EQ(A.GetOptValue(0), C.Value) << C.Text;
  }
  A.SetOptValue(1, 2);
  EXPECT_EQ(A.GetOptVal(1), "2");
  // 3 is not a value of the scale, so the entry becomes "".
  A.SetOptValue(1, 3);
  EXPECT_EQ(A.GetOptVal(1), "");
  // -1 stores "", which beyond the end adds nothing, so the count stays 2.
  A.SetOptValue(4, -1);
  EXPECT_EQ(A.OptCount(), 2);
}

// Without a scale every value reads as set and writes store "", which beyond the end is not
// stored.
TEST_F(AttributeTest, ValueSets) {
  TZolmAttribute A("a");
  EXPECT_EQ(A.GetOptValues(0).count(), 256u);  // no scale: every value
  A.SetOptValues(0, SetOf({1}));
  EXPECT_EQ(A.OptCount(), 0);  // no scale: "" and nothing stored beyond the end
  EXPECT_FALSE(A.IsAll(SetOf({0, 1, 2})));
  EXPECT_EQ(A.OptValToStr(SetOf({0})), "*");

  A.SetScale(NewScale({"low", "med", "high"}));
  struct Read {
    std::string Text;
    TByteSet Set;
  };
  // Characters off the scale are ignored: "3" gives the empty set and "x0" gives {0}.
  for (const Read& R : std::vector<Read>{{"", SetOf({0, 1, 2})},
                                         {"*", SetOf({0, 1, 2})},
                                         {"012", SetOf({0, 1, 2})},
                                         {"20", SetOf({0, 2})},
                                         {"3", {}},
                                         {"x0", SetOf({0})}}) {
    A.SetOptVal(0, R.Text);
    EXPECT_EQ(A.GetOptValues(0), R.Set) << R.Text;
  }
  struct Write {
    TByteSet Set;
    std::string Text;
  };
  // Members off the scale are dropped, so {1,5} writes "1" and {0,1,2,5} writes "012". "*" is only
  // for exactly the scale's values. The empty set and the full 256-value set write "".
  for (const Write& W : std::vector<Write>{{SetOf({0, 1, 2}), "*"},
                                           {SetOf({2, 0}), "02"},
                                           {{}, ""},
                                           {SetOf({1, 5}), "1"},
                                           // "*" only for exactly the scale's values
                                           {SetOf({0, 1, 2, 5}), "012"},
                                           {TByteSet().set(), ""}}) {
    A.SetOptValues(0, W.Set);
    EXPECT_EQ(A.GetOptVal(0), W.Text) << W.Text;
  }
  A.SetOptValues(3, {});
  EXPECT_EQ(A.OptCount(), 1);  // "" beyond the end is not stored
  A.SetOptValues(3, SetOf({1}));
  EXPECT_EQ(A.GetOptVal(3), "1");

  EXPECT_TRUE(A.IsAll(SetOf({0, 1, 2})));
  EXPECT_FALSE(A.IsAll(SetOf({0, 1})));
  EXPECT_FALSE(A.IsAll(SetOf({0, 1, 2, 3})));
  EXPECT_EQ(A.OptValToStr(SetOf({0, 2})), "low, high");
  EXPECT_EQ(A.OptValToStr({}), "*");
  // Off-scale members are dropped from the names.
  EXPECT_EQ(A.OptValToStr(SetOf({0, 1, 2, 9})), "low, med, high");

  // Scales that cannot carry value sets fail where the full set is needed: for "" and "*",
  // and in SetOptValues and IsAll. Other texts read as on any scale.
  A.SetScale(NewScale(0));
  A.SetOptVal(0, "");
  EXPECT_THROW(A.GetOptValues(0), ERangeError);
  A.SetOptVal(0, "1");
  EXPECT_EQ(A.GetOptValues(0), TByteSet());
  EXPECT_THROW(A.SetOptValues(0, SetOf({0})), ERangeError);
  A.SetOptValues(0, TByteSet().set());
  EXPECT_EQ(A.GetOptVal(0), "");
  EXPECT_THROW(A.IsAll({}), ERangeError);
  A.SetScale(NewScale(257));
  struct Big {
    std::string Text;
    bool Fails;
    TByteSet Set;
  };
  for (const Big& B : std::vector<Big>{{"", true, {}},
                                       {"*", true, {}},
                                       {"1\xC4\xAF", false, SetOf({1, 255})},  // 1 and 255
                                       {"\xC4\xB0", true, {}}}) {              // 256 fits no set
    A.SetOptVal(0, B.Text);
    if (B.Fails) {
      EXPECT_THROW(A.GetOptValues(0), ERangeError) << B.Text;
    } else {
      EXPECT_EQ(A.GetOptValues(0), B.Set) << B.Text;
    }
  }
  EXPECT_THROW(A.SetOptValues(0, SetOf({1})), ERangeError);
}

// Entry 1 holds "0" in every case, so the edit runs over two entries and the count stays 2 even if
// an entry becomes "". Deleting value 1 from "012" drops 1 and moves 2 down: "01". Deleting 0 from
// "10x" shifts every code point above it, the letter as well, down one.
TEST_F(AttributeTest, ScaleValueEditsAdjustStoredValues) {
  struct Case {
    bool Insert;
    int Idx;
    std::string Before;
    std::string After;
  };
  const std::vector<Case> Cases = {
      {false, 1, "012", "01"},
      {false, 1, "1", ""},
      {false, 1, "2", "1"},
      {false, 1, "*", "*"},
      {false, 1, "", ""},
      {false, 0, "10x", "0w"},
      {false, 1, "0123456", "012345"},
      {true, 1, "012", "023"},
      {true, 0, "*", "*"},
      {true, 0, "0", "1"},
      {true, 2, "\xC4\xAF", "\xC4\xB0"},  // value 255 moves past the value range as it stands
      {true, 3, "3210", "4210"},          // order of the text is kept
  };
  for (const Case& C : Cases) {
    TZolmAttribute B("b");
    B.SetOptVal(0, C.Before);
    B.SetOptVal(1, "0");
    if (C.Insert) {
      B.InsertScaleValue(C.Idx);
    } else {
      B.DeleteScaleValue(C.Idx);
    }
    EXPECT_EQ(B.GetOptVal(0), C.After) << C.Before;
    EXPECT_EQ(B.OptCount(), 2);
  }
}

TEST_F(AttributeTest, ScaleValueIndexLooksUpNamesExactly) {
  TZolmAttribute A("colour");
  // The inner handler checks the message, then rethrows so EXPECT_THROW still sees the type.
  // Without a scale the message reads "NULL" even though the attribute exists.
  EXPECT_THROW(
      {
        try {
          ScaleValueIndex(&A, "red");
        } catch (const EZolmError& E) {
          EXPECT_STREQ(E.what(), "Unknown attribute value \"NULL\": \"red\"");
          throw;
        }
      },
      EZolmError);
  A.SetScale(NewScale({"red", "green", "red"}));
  // The duplicated name resolves to its first index.
  EXPECT_EQ(ScaleValueIndex(&A, "red"), 0);
  EXPECT_EQ(ScaleValueIndex(&A, "green"), 1);
  struct Bad {
    const TZolmAttribute* Att;
    const char* Value;
    const char* Message;
  };
  // Lookup is exact and case-sensitive, so "Green" and "" fail; a null attribute also reports
  // "NULL".
  for (const Bad& B :
       std::vector<Bad>{{&A, "Green", "Unknown attribute value \"colour\": \"Green\""},
                        {&A, "", "Unknown attribute value \"colour\": \"\""},
                        {nullptr, "red", "Unknown attribute value \"NULL\": \"red\""}}) {
    try {
      ScaleValueIndex(B.Att, B.Value);
      ADD_FAILURE() << "no error for " << B.Value;
    } catch (const EZolmError& E) {
      EXPECT_STREQ(E.what(), B.Message);
    }
  }
}

}  // namespace
}  // namespace zolm
