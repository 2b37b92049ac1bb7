#include "toolkit/lookup.h"

#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/object.h"

namespace zolm::toolkit {

std::string AttributePath(const TZolmAttribute* AAtt) {
  std::vector<const TZolmAttribute*> Chain;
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
    AModel.ForEachAttribute([&](TZolmAttribute* Att, int) {
      if (Found == nullptr && AttributePath(Att) == AName) Found = Att;
    });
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

}  // namespace zolm::toolkit
