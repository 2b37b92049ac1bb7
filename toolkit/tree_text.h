// Drawing an attribute tree as text, one line per attribute.
#pragma once

#include <string>

#include "model/attribute.h"
#include "model/model.h"

namespace zolm::toolkit {

// Calls Visit(att, prefix) for every attribute below the root in pre-order, where prefix is
// the drawing in front of its name: "" for a top attribute, then "├─ " / "└─ " for an input
// (the last one of its parent gets the corner) behind "│  " / "   " for each ancestor level.
// Iterative, so trees of any depth are drawn.
template <class F>
void ForEachTreeRow(const TZolmModel& AModel, F&& Visit) {
  struct Item {
    TZolmAttribute* Att;
    std::string Lead;  // drawing of the ancestors' levels
    bool Last;
    bool Top;
  };
  std::vector<Item> Stack;
  TZolmAttribute* Root = AModel.Root();
  for (int i = Root->InpCount() - 1; i >= 0; --i) {
    Stack.push_back({Root->GetInputs(i), "", i == Root->InpCount() - 1, true});
  }
  while (!Stack.empty()) {
    Item It = std::move(Stack.back());
    Stack.pop_back();
    Visit(It.Att, It.Top ? std::string() : It.Lead + (It.Last ? "└─ " : "├─ "));
    const std::string Lead = It.Top ? std::string() : It.Lead + (It.Last ? "   " : "│  ");
    for (int i = It.Att->InpCount() - 1; i >= 0; --i) {
      Stack.push_back({It.Att->GetInputs(i), Lead, i == It.Att->InpCount() - 1, false});
    }
  }
}

}  // namespace zolm::toolkit
