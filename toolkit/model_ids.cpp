/*
 * Keeps three maps (attribute pointer to id, id to attribute, id to that attribute's value-id
 * list), an option-id list and three counters that only ever grow, so an id once handed out is
 * never handed out again. Sync is the one place that rebuilds the maps from a walk of the model.
 * Reset and Restore first replace the stored ids and then call Sync, so the lists end up matching
 * the model's counts. Save walks the model in the same order as Restore, so snapshot entries line
 * up with attributes by position.
 */
#include "toolkit/model_ids.h"

#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"

namespace zolm::toolkit {

namespace {

// Number of values on the attribute's discrete scale, or zero when it has none, so such an
// attribute ends up with an empty value-id list.
int ValueCount(const TZolmAttribute* A) {
  const TZolmDiscreteScale* S = A->DiscreteScale();
  return S == nullptr ? 0 : S->Count();
}

}  // namespace

void TModelIds::Reset(const TZolmModel& M) {
  FAttId.clear();
  FAtt.clear();
  FValues.clear();
  // The counters are not reset, so the Sync below hands out ids above every id given before.
  FOptions.clear();
  Sync(M);
}

TModelIds::TSnapshot TModelIds::Save(const TZolmModel& M) const {
  TSnapshot S;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    const int Id = AttId(A);
    S.Atts.push_back(Id);
    auto It = FValues.find(Id);
    // An attribute without an id (AttId -1) still gets an entry here, so Atts and Values stay the
    // same length and stay aligned by position.
    S.Values.push_back(It == FValues.end() ? std::vector<int>{} : It->second);
  });
  S.Options = FOptions;
  return S;
}

void TModelIds::Restore(const TZolmModel& M, const TSnapshot& S) {
  FAttId.clear();
  FAtt.clear();
  FValues.clear();
  std::size_t k = 0;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    // A negative id in the snapshot leaves that attribute without an id here, so Sync gives it a
    // fresh one. Snapshot entries beyond the model's attributes are ignored, and attributes beyond
    // the snapshot also get fresh ids.
    if (k < S.Atts.size() && S.Atts[k] >= 0) {
      FAttId[A] = S.Atts[k];
      FAtt[S.Atts[k]] = A;
      FValues[S.Atts[k]] = S.Values[k];
    }
    ++k;
  });
  FOptions = S.Options;
  Sync(M);
}

void TModelIds::Sync(const TZolmModel& M) {
  std::unordered_map<const TZolmAttribute*, int> AttId;
  std::unordered_map<int, TZolmAttribute*> Att;
  std::unordered_map<int, std::vector<int>> Values;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    auto It = FAttId.find(A);
    // A known pointer keeps its id and an unseen one takes the next counter value: with FNextAtt
    // at 5, two new attributes get 5 and 6.
    const int Id = It != FAttId.end() ? It->second : FNextAtt++;
    AttId[A] = Id;
    Att[Id] = A;
    std::vector<int>& V = Values[Id];
    // The old list is moved across so the values keep their ids. An id with no stored list starts
    // empty and is filled below.
    if (auto Old = FValues.find(Id); Old != FValues.end()) V = std::move(Old->second);
    const std::size_t N = static_cast<std::size_t>(ValueCount(A));
    // The list is trimmed or padded at the end only. A scale grown from 3 to 4 values keeps its 3
    // ids and gains one fresh id, and one shrunk to 2 loses its last id. Ids for an insert or
    // delete at another position must be edited by the caller through Values().
    if (V.size() > N) V.resize(N);
    while (V.size() < N) V.push_back(FNextValue++);
  });
  // The rebuilt maps replace the old ones, so attributes that are no longer in the model drop out
  // together with their value lists.
  FAttId = std::move(AttId);
  FAtt = std::move(Att);
  FValues = std::move(Values);
  const std::size_t N = static_cast<std::size_t>(M.OptionCount());
  if (FOptions.size() > N) FOptions.resize(N);
  while (FOptions.size() < N) FOptions.push_back(FNextOption++);
}

int TModelIds::AttId(const TZolmAttribute* A) const {
  auto It = FAttId.find(A);
  return It == FAttId.end() ? -1 : It->second;
}

TZolmAttribute* TModelIds::Att(int Id) const {
  auto It = FAtt.find(Id);
  return It == FAtt.end() ? nullptr : It->second;
}

// Returns a reference that the caller edits in place. operator[] creates an empty list for an id
// that is not stored yet.
std::vector<int>& TModelIds::Values(const TZolmAttribute* A) { return FValues[AttId(A)]; }

}  // namespace zolm::toolkit
