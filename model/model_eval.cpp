// Linking of same-named attributes and evaluation of every option:
// TZolmModel's LinkAttributeByName, LinkAttributes, Evaluation and Modify.

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"

namespace zolm {

namespace {

// Whether evaluating AFrom needs AAtt: AAtt is reached from AFrom through
// inputs and links as they stand.
bool DependsOn(const TZolmAttribute* AFrom, const TZolmAttribute* AAtt) {
  std::unordered_set<const TZolmAttribute*> seen;
  std::vector<const TZolmAttribute*> stack{AFrom};
  while (!stack.empty()) {
    const TZolmAttribute* a = stack.back();
    stack.pop_back();
    if (a == AAtt) return true;
    if (!seen.insert(a).second) continue;
    if (a->Link() != nullptr) stack.push_back(a->Link());
    for (int b = 0; b < a->InpCount(); ++b) {
      if (const TZolmAttribute* input = a->GetInputs(b)) stack.push_back(input);
    }
  }
  return false;
}

// The scale rule of linking: X with a scale needs a target with an equal
// one; X without a scale needs a target without one.
bool ScalesAllowLink(const TZolmAttribute* X, const TZolmAttribute* T) {
  if (X->Scale() == nullptr) return T->Scale() == nullptr;
  return T->Scale() != nullptr && X->Scale()->Equal(T->Scale());
}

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
  ForEachAttribute([&](TZolmAttribute* att, int) { order.push_back(att); });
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

  for (std::size_t i = 0; i < order.size(); ++i) {
    TZolmAttribute* X = order[i];
    if (X->IsAggregate()) continue;
    TNameIndex& index = *indexOf[i];
    TZolmAttribute* T = index.Aggregates == 1 ? index.LastAggregate
                        : index.Basic.empty() ? nullptr
                                              : order[*index.Basic.rbegin()];
    if (T != nullptr) {
      // An unlinked basic target depends on nothing, so only an aggregate
      // target can lead back to X: an ancestor of X, or one whose subtree
      // reaches X through links made so far. Such a link would make a cycle.
      if (T == X || !ScalesAllowLink(X, T) || (T->IsAggregate() && DependsOn(T, X))) {
        T = nullptr;
      }
    }
    X->SetLink(T);
    if (T != nullptr) {
      index.Basic.erase(i);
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
