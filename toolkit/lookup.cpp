/*
 * Finds attributes and options of a model by name or path, and makes names for showing attributes.
 * A path is the chain of names from the top of the tree down to an attribute, each preceded by a
 * backslash, the root left out; FindAttribute reads such a path back and AttributePath writes it.
 * DisplayName and TDisplayNames both show the path only where a name occurs more than once;
 * TDisplayNames counts all names once at construction, so each lookup is one map search instead of
 * a walk of the whole tree. EditDistance, TypingDistance and ClosestName measure how far typed
 * text is from names and pick the nearest candidate.
 */
#include "toolkit/lookup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/object.h"

namespace zolm::toolkit {

std::string AttributePath(const TZolmAttribute* AAtt) {
  std::vector<const TZolmAttribute*> Chain;
  // The loop stops at the attribute without a parent, so the root never appears and the root
  // itself, or null, gives "". X under A under Top gives "\Top\A\X"; a name holding a backslash is
  // written as it stands, so "B\C" gives "...\B\C".
  for (const TZolmAttribute* A = AAtt; A != nullptr && A->Parent() != nullptr; A = A->Parent()) {
    Chain.push_back(A);
  }
  std::string Path;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) Path += "\\" + (*It)->Name();
  return Path;
}

TZolmAttribute* FindAttribute(const TZolmModel& AModel, std::string_view AName) {
  TZolmAttribute* Found = nullptr;
  if (!AName.empty() && AName.front() == '\\') {
    // Pre-order, each attribute with the length of AName its path matches: a subtree whose
    // path leaves AName is not entered, and no path is built, so a deep tree costs linear time.
    std::vector<std::pair<TZolmAttribute*, std::size_t>> Stack;
    const TZolmAttribute* Root = AModel.Root();
    // Children are pushed last first, so the first child is popped first and the search runs in
    // pre-order: the first attribute in pre-order with a matching path wins.
    for (int i = Root->InpCount() - 1; i >= 0; --i) Stack.emplace_back(Root->GetInputs(i), 0);
    while (!Stack.empty() && Found == nullptr) {
      auto [Att, Matched] = Stack.back();
      Stack.pop_back();
      if (Att == nullptr) continue;
      const std::string& Name = Att->Name();
      // A child matches when AName has room for a separator plus its name, the separator is at
      // Matched and the name follows exactly. For "\TopA", Top matches up to position 4 and its
      // child A fails because AName[4] is 'A', not a backslash; names are compared whole, so a
      // name holding a backslash matches too.
      if (AName.size() < Matched + 1 + Name.size() || AName[Matched] != '\\' ||
          AName.compare(Matched + 1, Name.size(), Name) != 0) {
        continue;
      }
      const std::size_t Now = Matched + 1 + Name.size();
      // Only a match that consumes all of AName is found; "\Top\" fails because no child's name
      // can fill the trailing separator.
      if (Now == AName.size()) {
        Found = Att;
        break;
      }
      for (int i = Att->InpCount() - 1; i >= 0; --i) Stack.emplace_back(Att->GetInputs(i), Now);
    }
  } else {
    // A name without a leading backslash is looked up as a plain name, the empty name included.
    Found = AModel.AttributeByName(AName);
  }
  if (Found == nullptr) {
    throw EZolmError(Format(msg::kToolUnknownAttribute, AName, AModel.ModelName()));
  }
  return Found;
}

std::vector<TZolmAttribute*> FunctionAttributes(const TZolmModel& AModel,
                                                const std::vector<std::string>& ANames) {
  std::vector<TZolmAttribute*> Result;
  // No names means every attribute with a function, in walk order; otherwise each name must
  // resolve and have a function, or the call throws, and duplicates stay in the result.
  if (ANames.empty()) {
    AModel.ForEachAttribute([&](TZolmAttribute* Att, int) {
      if (Att->Funct() != nullptr) Result.push_back(Att);
    });
    return Result;
  }
  for (const std::string& Name : ANames) {
    TZolmAttribute* Att = FindAttribute(AModel, Name);
    if (Att->Funct() == nullptr) throw EZolmError(Format(msg::kToolNoFunction, Name));
    Result.push_back(Att);
  }
  return Result;
}

int FindOption(const TZolmModel& AModel, std::string_view AName) {
  for (int i = 0; i < AModel.OptionCount(); ++i) {
    // Returns the first option CompareText reports as equal, or -1 when none is.
    if (CompareText(AModel.Options().Strings(i), AName) == 0) return i;
  }
  return -1;
}

TDisplayNames::TDisplayNames(const TZolmModel& AModel) {
  AModel.ForEachAttribute([&](TZolmAttribute* Att, int) { ++FCount[Att->Name()]; });
}

std::string TDisplayNames::operator()(const TZolmAttribute* AAtt) const {
  const auto It = FCount.find(AAtt->Name());
  // A name missing from the counts, as for an attribute added after construction, is shown plain.
  return It != FCount.end() && It->second > 1 ? AttributePath(AAtt) : AAtt->Name();
}

int EditDistance(std::string_view A, std::string_view B) {
  std::vector<int> Row(B.size() + 1);
  for (std::size_t j = 0; j <= B.size(); ++j) Row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= A.size(); ++i) {
    // A single row serves: Diagonal holds the previous row's entry at j - 1 before it is
    // overwritten, giving the three-way minimum of deletion, insertion and substitution. "low"
    // against "lot" is 1.
    int Diagonal = Row[0];
    Row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= B.size(); ++j) {
      const int Above = Row[j];
      Row[j] = std::min({Row[j] + 1, Row[j - 1] + 1, Diagonal + (A[i - 1] == B[j - 1] ? 0 : 1)});
      Diagonal = Above;
    }
  }
  return Row[B.size()];
}

namespace {

// The edit distance where swapping two neighbouring letters counts as one edit (optimal string
// alignment): "hihg" is one typing slip away from "high".
int TypingDistance(std::string_view A, std::string_view B) {
  const std::size_t W = B.size() + 1;
  // The whole matrix is kept because a swap of neighbours reads row i - 2, which a single row
  // would have overwritten.
  std::vector<int> D((A.size() + 1) * W);
  for (std::size_t i = 0; i <= A.size(); ++i) D[i * W] = static_cast<int>(i);
  for (std::size_t j = 0; j <= B.size(); ++j) D[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= A.size(); ++i) {
    for (std::size_t j = 1; j <= B.size(); ++j) {
      int V = std::min({D[(i - 1) * W + j] + 1, D[i * W + j - 1] + 1,
                        D[(i - 1) * W + j - 1] + (A[i - 1] == B[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && A[i - 1] == B[j - 2] && A[i - 2] == B[j - 1]) {
        V = std::min(V, D[(i - 2) * W + j - 2] + 1);
      }
      D[i * W + j] = V;
    }
  }
  return D.back();
}

}  // namespace

std::string ClosestName(std::string_view Typed, const std::vector<std::string>& Candidates) {
  const auto Lower = [](std::string_view S) {
    std::string L(S);
    std::transform(L.begin(), L.end(), L.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return L;
  };
  const std::string TypedLower = Lower(Typed);
  std::string Best;
  // Twice the distance of the lower-case forms, plus one when only letter case tells the
  // exact forms apart: "Low" is closer to "low" than "lot" is.
  int BestScore = -1;
  int BestDistance = 0;
  for (const std::string& C : Candidates) {
    const int D = TypingDistance(TypedLower, Lower(C));
    // Typed "Low": "low" has lower-case distance 0 and exact distance 1, scoring 1; "lot" has 1
    // and 2, scoring 3. Ties keep the earlier candidate, since only a strictly lower score
    // replaces the best.
    const int Score = 2 * D + (TypingDistance(Typed, C) > D ? 1 : 0);
    if (BestScore < 0 || Score < BestScore) {
      Best = C;
      BestScore = Score;
      BestDistance = D;
    }
  }
  // No candidates, a distance above 2, or a distance at least half the typed length gives an empty
  // result: typed "ab" at distance 1 is refused, and empty typed text always is.
  if (BestScore < 0 || BestDistance > 2 || 2 * BestDistance >= static_cast<int>(Typed.size())) {
    return {};
  }
  return Best;
}

std::string DisplayName(const TZolmModel& AModel, const TZolmAttribute* AAtt) {
  int Same = 0;
  // Walks the whole tree on every call, comparing names exactly as TDisplayNames' map keys do.
  AModel.ForEachAttribute([&](TZolmAttribute* Att, int) {
    if (Att->Name() == AAtt->Name()) ++Same;
  });
  return Same > 1 ? AttributePath(AAtt) : AAtt->Name();
}

}  // namespace zolm::toolkit
