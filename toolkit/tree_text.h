// Drawing an attribute tree as text, one line per attribute.
#pragma once

#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/model.h"

namespace zolm::toolkit {

// Ancestor levels drawn in front of a row at most: deeper rows start with their level
// ("[level 250] ") and draw only the nearest ancestors, so a tree of any depth is drawn in
// text linear in its size.
inline constexpr int kMaxDrawnLevels = 64;

// Calls Visit(att, prefix) for every attribute below the root in pre-order, where prefix is
// the drawing in front of its name: "" for a top attribute, then "├─ " / "└─ " for an input
// (the last one of its parent gets the corner) behind "│  " / "   " for each ancestor level.
// Iterative, and only the current path is kept, so trees of any depth are drawn.
template <class F>
void ForEachTreeRow(const TZolmModel& AModel, F&& Visit) {
  struct Item {
    TZolmAttribute* Att;
    int Depth;  // 0 for a top attribute
    bool Last;  // the last input of its parent
  };
  std::vector<Item> Stack;
  // Lasts[k]: whether the ancestor at depth k + 1 of the current row is the last input of its
  // parent (the top attribute's own place is not drawn).
  std::vector<bool> Lasts;
  std::string Prefix;
  TZolmAttribute* Root = AModel.Root();
  for (int i = Root->InpCount() - 1; i >= 0; --i) {
    Stack.push_back({Root->GetInputs(i), 0, i == Root->InpCount() - 1});
  }
  while (!Stack.empty()) {
    const Item It = Stack.back();
    Stack.pop_back();
    Prefix.clear();
    if (It.Depth > 0) {
      Lasts.resize(static_cast<std::size_t>(It.Depth - 1));
      std::size_t From = 0;
      if (Lasts.size() > static_cast<std::size_t>(kMaxDrawnLevels)) {
        From = Lasts.size() - static_cast<std::size_t>(kMaxDrawnLevels);
        Prefix = Format(msg::kToolInfoDeepRow, It.Depth);
      }
      for (std::size_t k = From; k < Lasts.size(); ++k) Prefix += Lasts[k] ? "   " : "│  ";
      Prefix += It.Last ? "└─ " : "├─ ";
      Lasts.push_back(It.Last);
    } else {
      Lasts.clear();
    }
    Visit(It.Att, static_cast<const std::string&>(Prefix));
    for (int i = It.Att->InpCount() - 1; i >= 0; --i) {
      Stack.push_back({It.Att->GetInputs(i), It.Depth + 1, i == It.Att->InpCount() - 1});
    }
  }
}

}  // namespace zolm::toolkit
