// Finding attributes by name and path, display names and the tree drawing, also on trees too
// deep for anything that walks a path per attribute.
#include "model/lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/errors.h"
#include "model/attribute.h"
#include "model/model.h"
#include "toolkit/tree_text.h"

namespace zolm::toolkit {
namespace {

// Top(A(X, B\C), A(X)), Other: names repeat, and one holds the path separator.
void SmallTree(TZolmModel& M) {
  auto* Top = new TZolmAttribute("Top");
  auto* A1 = new TZolmAttribute("A");
  auto* A2 = new TZolmAttribute("A");
  M.Root()->AddAttribute(Top);
  M.Root()->AddAttribute(new TZolmAttribute("Other"));
  Top->AddAttribute(A1);
  Top->AddAttribute(A2);
  A1->AddAttribute(new TZolmAttribute("X"));
  A1->AddAttribute(new TZolmAttribute("B\\C"));
  A2->AddAttribute(new TZolmAttribute("X"));
}

// A chain of Depth attributes, a0 on top.
void Chain(TZolmModel& M, int Depth) {
  TZolmAttribute* Parent = M.Root();
  for (int i = 0; i < Depth; ++i) {
    auto* A = new TZolmAttribute("a" + std::to_string(i));
    Parent->AddAttribute(A);
    Parent = A;
  }
}

TEST(LookupTest, PathsNameTheFirstAttributeWithThatPathInPreOrder) {
  TZolmModel M;
  SmallTree(M);
  TZolmAttribute* Top = M.Root()->GetInputs(0);
  TZolmAttribute* A1 = Top->GetInputs(0);
  struct Case {
    const char* Name;
    const TZolmAttribute* Expected;
  };
  const Case Cases[] = {
      {"\\Top", Top},
      {"\\Top\\A", A1},
      {"\\Top\\A\\X", A1->GetInputs(0)},
      {"\\Top\\A\\B\\C", A1->GetInputs(1)},
      {"\\Other", M.Root()->GetInputs(1)},
      {"X", A1->GetInputs(0)},
      {"B\\C", A1->GetInputs(1)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(FindAttribute(M, C.Name), C.Expected);
    // What a path names, AttributePath writes back.
    if (C.Name[0] == '\\') {
      EXPECT_EQ(AttributePath(C.Expected), C.Name);
    }
  }
  for (const char* Missing : {"\\", "\\Top\\", "\\Top\\A\\Y", "\\To", "\\TopA", "\\A", "Nobody"}) {
    EXPECT_THROW(FindAttribute(M, Missing), EZolmError) << Missing;
  }
  const TDisplayNames Names(M);
  EXPECT_EQ(Names(A1), "\\Top\\A");
  EXPECT_EQ(Names(Top), "Top");
  EXPECT_EQ(Names(A1->GetInputs(1)), DisplayName(M, A1->GetInputs(1)));
}

TEST(LookupTest, TreeRowsDrawTheAncestorsUpToALimit) {
  TZolmModel M;
  SmallTree(M);
  std::vector<std::string> Rows;
  ForEachTreeRow(
      M, [&](TZolmAttribute* A, const std::string& Prefix) { Rows.push_back(Prefix + A->Name()); });
  EXPECT_THAT(Rows, ::testing::ElementsAre("Top", "├─ A", "│  ├─ X", "│  └─ B\\C", "└─ A",
                                           "   └─ X", "Other"));
  // A chain deeper than the drawing: the deep rows say their level, and their drawing stays
  // short, so the whole text is linear in the depth.
  TZolmModel Deep;
  const int Depth = 100000;
  Chain(Deep, Depth);
  std::size_t Total = 0;
  std::string Last;
  ForEachTreeRow(Deep, [&](TZolmAttribute*, const std::string& Prefix) {
    Total += Prefix.size();
    Last = Prefix;
  });
  EXPECT_EQ(Last, "[level " + std::to_string(Depth - 1) + "] " +
                      std::string(3 * kMaxDrawnLevels, ' ') + "└─ ");
  EXPECT_LT(Total, static_cast<std::size_t>(Depth) * (3 * kMaxDrawnLevels + 30));
  // The deepest path is found in linear time.
  std::string Path;
  for (int i = 0; i < Depth; ++i) Path += "\\a" + std::to_string(i);
  TZolmAttribute* Found = FindAttribute(Deep, Path);
  EXPECT_EQ(Found->Name(), "a" + std::to_string(Depth - 1));
  EXPECT_EQ(Found->InpCount(), 0);
  EXPECT_EQ(TDisplayNames(Deep)(Found), Found->Name());
}

}  // namespace
}  // namespace zolm::toolkit
