/*
 * Builds a Graphviz dot text of the attribute tree, with HTML-like labels. ModelToDot walks the
 * model twice with ForEachAttribute. The first walk numbers each attribute in visit order and
 * writes its node. The second writes the input and link edges, using the numbers from the first
 * walk. MarkupText escapes every label text and Colored wraps non-empty text in a FONT element.
 * ScaleLabel lists a scale's values. OptionLabel gives one option's value with a bad or good
 * category, and that category also picks the node's fill colour.
 */
#include "toolkit/dot_export.h"

#include <unordered_map>

#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "toolkit/values.h"

namespace zolm::toolkit {

std::string MarkupText(const std::string& AText) {
  std::string Out;
  Out.reserve(AText.size());
  for (const char C : AText) {
    switch (C) {
      case '&':
        Out += "&amp;";
        break;
      case '<':
        Out += "&lt;";
        break;
      case '>':
        Out += "&gt;";
        break;
      case '"':
        Out += "&quot;";
        break;
      case '\'':
        Out += "&#39;";
        break;
      default:
        // Bytes from 0x80 up are above 0x20 once read as unsigned char, so UTF-8 sequences pass
        // through unchanged; only control bytes become spaces.
        Out += static_cast<unsigned char>(C) < 0x20 ? ' ' : C;
    }
  }
  return Out;
}

namespace {

// Graphviz refuses a FONT or B element with nothing inside: empty texts go without.
std::string Colored(const std::string& AText, const char* AColor) {
  if (AText.empty()) return "";
  return std::string("<FONT COLOR=\"") + AColor + "\">" + MarkupText(AText) + "</FONT>";
}

// The value names of the scale, bad ones red, good ones green.
std::string ScaleLabel(const TZolmAttribute& Att) {
  const TZolmDiscreteScale* Scale = Att.DiscreteScale();
  if (Scale == nullptr) return "";
  std::string Out;
  for (int v = 0; v < Scale->Count(); ++v) {
    if (v > 0) Out += ", ";
    if (Scale->IsBad(v)) {
      Out += Colored(Scale->GetNames(v), kBadColor);
    } else if (Scale->IsGood(v)) {
      Out += Colored(Scale->GetNames(v), kGoodColor);
    } else {
      Out += MarkupText(Scale->GetNames(v));
    }
  }
  return Out;
}

// The option's value: its text, and whether every member is bad (-1) or good (1).
std::pair<std::string, int> OptionLabel(const TZolmAttribute& Att, int AOption) {
  const TZolmDiscreteScale* Scale = Att.DiscreteScale();
  TByteSet Values;
  // When the option has no value set, the label is "*" with category 0, and the scale is never
  // read.
  if (!OptionValues(Att, AOption, Values)) return {"*", 0};
  bool AllBad = true;
  bool AllGood = true;
  bool Any = false;
  for (int v = 0; v < Scale->Count(); ++v) {
    if (!Values.test(static_cast<std::size_t>(v))) continue;
    Any = true;
    AllBad = AllBad && Scale->IsBad(v);
    AllGood = AllGood && Scale->IsGood(v);
  }
  // Example: the set {bad} gives -1; {bad, ok}, where ok is neither bad nor good, clears both
  // AllBad and AllGood and gives 0; an empty set gives 0 through Any.
  const int Category = !Any ? 0 : AllBad ? -1 : AllGood ? 1 : 0;
  return {ValueSetText(Att, Values), Category};
}

}  // namespace

std::string ModelToDot(const TZolmModel& AModel, int AOption) {
  std::unordered_map<const TZolmAttribute*, int> Ids;
  std::string Nodes;
  std::string Edges;
  AModel.ForEachAttribute([&](TZolmAttribute* Att, int) {
    // The id is the map size before insertion, so ids run 1, 2, 3 in walk order.
    const int Id = static_cast<int>(Ids.size()) + 1;
    Ids[Att] = Id;
    // An unnamed attribute gets no B element, because Graphviz refuses an empty one.
    std::string Label = Att->Name().empty() ? "" : "<B>" + MarkupText(Att->Name()) + "</B>";
    std::string Style = "rounded";
    std::string Fill;
    if (AOption >= 0) {
      const auto [Text, Category] = OptionLabel(*Att, AOption);
      Label += "<BR/>" + (Category < 0   ? Colored(Text, kBadColor)
                          : Category > 0 ? Colored(Text, kGoodColor)
                                         : MarkupText(Text));
      // Only a wholly bad or wholly good value fills the box; a mixed or undefined value leaves it
      // unfilled.
      if (Category != 0) {
        Style += ",filled";
        Fill = Category < 0 ? kBadFill : kGoodFill;
      }
    } else if (Att->DiscreteScale() != nullptr) {
      Label += "<BR/>" + ScaleLabel(*Att);
    }
    // A linked attribute's box gets a dashed border, matching its dashed link edge.
    if (Att->Link() != nullptr) Style += ",dashed";
    Nodes += "  n" + std::to_string(Id) + " [label=<" + Label + ">, style=\"" + Style + "\"";
    if (!Fill.empty()) Nodes += ", fillcolor=\"" + Fill + "\"";
    Nodes += "];\n";
  });
  AModel.ForEachAttribute([&](TZolmAttribute* Att, int) {
    for (int i = 0; i < Att->InpCount(); ++i) {
      Edges += "  n" + std::to_string(Ids[Att]) + " -> n" + std::to_string(Ids[Att->GetInputs(i)]) +
               ";\n";
    }
    // The link edge is drawn only when the target got an id in the first walk. constraint=false
    // keeps this edge out of Graphviz's ranking, so the tree layout is unchanged.
    if (Att->Link() != nullptr && Ids.count(Att->Link()) > 0) {
      Edges += "  n" + std::to_string(Ids[Att->Link()]) + " -> n" + std::to_string(Ids[Att]) +
               " [style=dashed, constraint=false];\n";
    }
  });
  // Edges carry no arrowheads; the direction only orders the left-to-right ranks.
  return "digraph zolm {\n"
         "  rankdir=LR;\n"
         "  node [shape=box, fontname=\"Helvetica\", fontsize=10];\n"
         "  edge [arrowhead=none];\n" +
         Nodes + Edges + "}\n";
}

}  // namespace zolm::toolkit
