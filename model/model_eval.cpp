// Linking of same-named attributes and evaluation of every option:
// TZolmModel's LinkAttributeByName, LinkAttributes, Evaluation and Modify.

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"

namespace zolm {

namespace {

// The scale rule of linking: X with a scale needs a target with an equal
// one; X without a scale needs a target without one.
bool ScalesAllowLink(const TZolmAttribute* X, const TZolmAttribute* T) {
  if (X->Scale() == nullptr) return T->Scale() == nullptr;
  return T->Scale() != nullptr && X->Scale()->Equal(T->Scale());
}

// Rules out links that would make a cycle, in time linear in the size of
// the tree for usual models.
//
// The links are made in pre-order, and the dependencies are the inputs, the
// links made so far in this pass, and the links of aggregate attributes
// (which linking leaves as they are). Links of basic attributes not yet
// visited are stale and do not count. A basic attribute X can only be
// reached through its parent P (basic attributes are link targets only for
// names without a unique aggregate attribute, and then X's own target is a
// basic attribute, which depends on nothing yet), so a link from X to an
// aggregate target T makes a cycle exactly when T reaches P.
//
// The guard keeps marked the set of attributes that reach the aggregate
// attribute whose inputs the pre-order walk is in, P: it grows by a closure
// over parents and linkers when the walk enters an aggregate attribute, and
// shrinks back when the walk leaves it. While the walk is inside P's
// subtree, no link made there can add to the set: a link Y -> T' adds
// attributes that reach P only if T' reaches P, and then T' reaches Y and
// that link is refused. So the set is computed once per aggregate attribute
// and each check is a lookup.
class TCycleGuard {
 public:
  TCycleGuard(const std::vector<TZolmAttribute*>& AOrder, const std::vector<int>& ADepths)
      : FOrder(AOrder),
        FDepths(ADepths),
        FParent(AOrder.size(), -1),
        FLinkers(AOrder.size()),
        FMarked(AOrder.size(), 0) {
    FIndex.reserve(AOrder.size());
    std::vector<int> path;  // the ancestors of the current attribute
    for (std::size_t i = 0; i < AOrder.size(); ++i) {
      FIndex.emplace(AOrder[i], static_cast<int>(i));
      path.resize(static_cast<std::size_t>(ADepths[i]));
      if (!path.empty()) FParent[i] = path.back();
      path.push_back(static_cast<int>(i));
    }
    for (std::size_t i = 0; i < AOrder.size(); ++i) {
      if (AOrder[i]->IsAggregate() && AOrder[i]->Link() != nullptr) Linked(i, AOrder[i]->Link());
    }
  }

  // Moves the walk to attribute AIndex (pre-order): leaves the subtrees it
  // is not in, and enters it when it is an aggregate attribute.
  void Enter(std::size_t AIndex) {
    const auto depth = static_cast<std::size_t>(FDepths[AIndex]);
    while (FPath.size() > depth) {
      const std::size_t keep = FPath.back().second;
      while (FAdded.size() > keep) {
        FMarked[static_cast<std::size_t>(FAdded.back())] = 0;
        FAdded.pop_back();
      }
      FPath.pop_back();
    }
    if (!FOrder[AIndex]->IsAggregate()) return;
    FPath.emplace_back(static_cast<int>(AIndex), FAdded.size());
    Mark(static_cast<int>(AIndex));
    while (!FWork.empty()) {
      const int a = FWork.back();
      FWork.pop_back();
      const int parent = FParent[static_cast<std::size_t>(a)];
      if (parent >= 0) Mark(parent);
      for (const int linker : FLinkers[static_cast<std::size_t>(a)]) Mark(linker);
    }
  }

  // Whether T depends on the parent of the basic attribute just entered.
  bool ReachesCurrent(const TZolmAttribute* T) const {
    const auto it = FIndex.find(T);
    return it != FIndex.end() && FMarked[static_cast<std::size_t>(it->second)] != 0;
  }

  // Records that attribute AIndex is linked to ATarget.
  void Linked(std::size_t AIndex, const TZolmAttribute* ATarget) {
    const auto it = FIndex.find(ATarget);
    if (it != FIndex.end()) {
      FLinkers[static_cast<std::size_t>(it->second)].push_back(static_cast<int>(AIndex));
    }
  }

 private:
  void Mark(int AIndex) {
    char& marked = FMarked[static_cast<std::size_t>(AIndex)];
    if (marked != 0) return;
    marked = 1;
    FAdded.push_back(AIndex);
    FWork.push_back(AIndex);
  }

  const std::vector<TZolmAttribute*>& FOrder;
  const std::vector<int>& FDepths;
  std::unordered_map<const TZolmAttribute*, int> FIndex;
  std::vector<int> FParent;                        // -1 below the root
  std::vector<std::vector<int>> FLinkers;          // who links to each attribute
  std::vector<char> FMarked;                       // reaches the current aggregate
  std::vector<int> FAdded;                         // marked, in order, to undo
  std::vector<std::pair<int, std::size_t>> FPath;  // entered aggregates, FAdded size before
  std::vector<int> FWork;
};

}  // namespace

TZolmAttribute* TZolmModel::LinkAttributeByName(std::string_view AName) const {
  TZolmAttribute* basic = nullptr;
  TZolmAttribute* aggregate = nullptr;
  int aggregates = 0;
  ForEachAttribute([&](TZolmAttribute* att, int) {
    if (att->Link() != nullptr || att->GetName() != AName) return;
    if (att->IsAggregate()) {
      aggregate = att;
      ++aggregates;
    } else {
      basic = att;
    }
  });
  return aggregates == 1 ? aggregate : basic;
}

void TZolmModel::LinkAttributes() {
  FRoot->SetLink(nullptr);
  std::vector<TZolmAttribute*> order;
  std::vector<int> depths;
  ForEachAttribute([&](TZolmAttribute* att, int depth) {
    order.push_back(att);
    depths.push_back(depth);
  });
  if (!Linking()) {
    for (TZolmAttribute* att : order) att->SetLink(nullptr);
    return;
  }

  // What LinkAttributeByName looks at, per name, kept in step while the
  // links are set in pre-order: the unlinked aggregate attributes (whose
  // links this pass leaves alone) and the unlinked basic ones, by pre-order
  // position. The result is the same as asking LinkAttributeByName at every
  // step, without walking the whole tree each time.
  struct TNameIndex {
    TZolmAttribute* LastAggregate = nullptr;
    int Aggregates = 0;
    std::set<std::size_t> Basic;
  };
  std::unordered_map<std::string, TNameIndex> names;
  std::vector<TNameIndex*> indexOf(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    TZolmAttribute* att = order[i];
    TNameIndex& index = names[att->GetName()];
    indexOf[i] = &index;
    if (att->Link() != nullptr) continue;
    if (att->IsAggregate()) {
      index.LastAggregate = att;
      ++index.Aggregates;
    } else {
      index.Basic.insert(i);
    }
  }

  TCycleGuard guard(order, depths);
  for (std::size_t i = 0; i < order.size(); ++i) {
    guard.Enter(i);
    TZolmAttribute* X = order[i];
    if (X->IsAggregate()) continue;
    TNameIndex& index = *indexOf[i];
    TZolmAttribute* T = index.Aggregates == 1 ? index.LastAggregate
                        : index.Basic.empty() ? nullptr
                                              : order[*index.Basic.rbegin()];
    if (T != nullptr) {
      // Only an aggregate target can lead back to X (see TCycleGuard).
      if (T == X || !ScalesAllowLink(X, T) || (T->IsAggregate() && guard.ReachesCurrent(T))) {
        T = nullptr;
      }
    }
    X->SetLink(T);
    if (T != nullptr) {
      index.Basic.erase(i);
      guard.Linked(i, T);
    } else {
      index.Basic.insert(i);
    }
  }
}

void TZolmModel::Evaluation() {
  LinkAttributes();
  FRoot->Evaluate(OptionCount());
  SetEvaluate(false);
  SetModified(true);
}

void TZolmModel::Modify() {
  SetModified(true);
  SetEvaluate(true);
  LinkAttributes();
}

}  // namespace zolm
