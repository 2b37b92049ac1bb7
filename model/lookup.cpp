/*
 * Resolves names a user gives to the model's attributes and options, and builds the names shown
 * for attributes in output. FindAttribute accepts either a path, which it matches by walking the
 * tree, or a plain name, which it passes to the model's own search. FunctionAttributes builds on
 * FindAttribute. TDisplayNames and DisplayName both fall back to AttributePath when a name is
 * shared: TDisplayNames counts all names once up front, while DisplayName recounts the whole tree
 * on every call.
 */
#include "model/lookup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/object.h"

namespace zolm {

std::string AttributePath(const TZolmAttribute* AAtt) {
  std::vector<const TZolmAttribute*> Chain;
  // The loop stops before reaching the parentless attribute, so the root never appears; the root
  // itself, or any parentless attribute, gets an empty path. Example: root, Car, Price gives Chain
  // [Price, Car], which is written as \Car\Price.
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
    // Inputs are pushed last to first, so the first input is popped first and the walk stays in
    // pre-order.
    for (int i = Root->InpCount() - 1; i >= 0; --i) Stack.emplace_back(Root->GetInputs(i), 0);
    while (!Stack.empty() && Found == nullptr) {
      auto [Att, Matched] = Stack.back();
      Stack.pop_back();
      if (Att == nullptr) continue;
      const std::string& Name = Att->Name();
      // The size test comes first so that AName[Matched] stays in range. Example with \Car\Price:
      // Car matches at 0 and gives 4, then Price matches at 4 and gives 10, the full length.
      if (AName.size() < Matched + 1 + Name.size() || AName[Matched] != '\\' ||
          AName.compare(Matched + 1, Name.size(), Name) != 0) {
        continue;
      }
      const std::size_t Now = Matched + 1 + Name.size();
      if (Now == AName.size()) {
        Found = Att;
        break;
      }
      for (int i = Att->InpCount() - 1; i >= 0; --i) Stack.emplace_back(Att->GetInputs(i), Now);
    }
  } else {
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
  // With no names, every attribute with a function is returned. With names, a missing attribute or
  // one without a function throws, and a name given twice appears twice.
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
    if (CompareText(AModel.Options().Strings(i), AName) == 0) return i;
  }
  return -1;
}

TDisplayNames::TDisplayNames(const TZolmModel& AModel) {
  AModel.ForEachAttribute([&](TZolmAttribute* Att, int) { ++FCount[Att->Name()]; });
}

std::string TDisplayNames::operator()(const TZolmAttribute* AAtt) const {
  const auto It = FCount.find(AAtt->Name());
  return It != FCount.end() && It->second > 1 ? AttributePath(AAtt) : AAtt->Name();
}

std::string DisplayName(const TZolmModel& AModel, const TZolmAttribute* AAtt) {
  int Same = 0;
  AModel.ForEachAttribute([&](TZolmAttribute* Att, int) {
    if (Att->Name() == AAtt->Name()) ++Same;
  });
  return Same > 1 ? AttributePath(AAtt) : AAtt->Name();
}

}  // namespace zolm
