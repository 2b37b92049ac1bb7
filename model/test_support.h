// What the model tests share: a check that a test leaves no model object alive, the scales and
// value sets they build, and an aggregate attribute over inputs of given sizes and orders with
// its function, the way a model editor sets one up.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/object.h"
#include "model/scale.h"

namespace zolm::test {

// Fails the test when it leaves model objects registered (leaked) or frees more than it made.
class ZolmLeakCheck : public ::testing::Test {
 protected:
  void SetUp() override { Live = ZolmObjects().Count(); }
  void TearDown() override { EXPECT_EQ(ZolmObjects().Count(), Live) << "model objects leaked"; }
  int Live = 0;
};

// A discrete scale of Count values named v0, v1, ...
inline std::unique_ptr<TZolmDiscreteScale> NewScale(int Count, TZolmOrder Order = ordAscending) {
  auto S = std::make_unique<TZolmDiscreteScale>();
  for (int i = 0; i < Count; ++i) S->AddValue("v" + std::to_string(i));
  S->SetOrder(Order);
  return S;
}

// A discrete ascending scale of the given values (without descriptions).
inline std::unique_ptr<TZolmDiscreteScale> NewScale(const std::vector<std::string>& Names) {
  auto S = std::make_unique<TZolmDiscreteScale>();
  for (const auto& N : Names) S->AddValue(N);
  return S;
}

inline TByteSet SetOf(std::initializer_list<int> Members) {
  TByteSet S;
  for (int m : Members) S.set(m);
  return S;
}

// An input's scale: its size and order; a plain size converts, for lists like {2, 3}.
struct TInputShape {
  TInputShape() = default;
  TInputShape(int ASize, TZolmOrder AOrder = ordAscending) : Size(ASize), Order(AOrder) {}
  int Size = 0;
  TZolmOrder Order = ordAscending;
};

// An aggregate attribute "agg" owning its inputs "in0", "in1", ... and its function (of type
// Fnc, so that tests may expose protected state).
template <class Fnc = TZolmFunction>
struct TAggregate {
  TAggregate(int OwnSize, TZolmOrder OwnOrder, const std::vector<TInputShape>& Inputs)
      : Att(std::make_unique<TZolmAttribute>("agg", "")) {
    Att->SetScale(NewScale(OwnSize, OwnOrder));
    for (std::size_t a = 0; a < Inputs.size(); ++a) {
      auto* I = new TZolmAttribute("in" + std::to_string(a), "");
      I->SetScale(NewScale(Inputs[a].Size, Inputs[a].Order));
      Att->AddAttribute(I);
    }
    F = new Fnc();
    Att->SetFunct(std::unique_ptr<TZolmFunction>(F));
    F->SetAttribute(Att.get());
  }
  // Ascending own scale; inputs of the given sizes, ascending unless Orders says otherwise.
  TAggregate(int OwnSize, const std::vector<int>& Sizes, const std::vector<TZolmOrder>& Orders = {})
      : TAggregate(OwnSize, ordAscending, Shapes(Sizes, Orders)) {}

  TZolmAttribute* Input(int a) const { return Att->GetInputs(a); }

  std::unique_ptr<TZolmAttribute> Att;
  Fnc* F = nullptr;  // owned by Att

 private:
  static std::vector<TInputShape> Shapes(const std::vector<int>& Sizes,
                                         const std::vector<TZolmOrder>& Orders) {
    std::vector<TInputShape> S;
    for (std::size_t a = 0; a < Sizes.size(); ++a) {
      S.emplace_back(Sizes[a], a < Orders.size() ? Orders[a] : ordAscending);
    }
    return S;
  }
};

}  // namespace zolm::test
