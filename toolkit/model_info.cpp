/*
 * Builds the plain-text summary of a model. PercentText and ScaleValuesText format single pieces,
 * and ModelInfoReport joins them line by line with the model statistics, the tree rows from
 * ForEachTreeRow, each function's figures, link targets and the option list.
 */
#include "toolkit/model_info.h"

#include <cmath>
#include <cstdio>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/lookup.h"
#include "model/model.h"
#include "model/scale.h"
#include "toolkit/tree_text.h"

namespace zolm::toolkit {

std::string PercentText(double AFraction) {
  // One decimal, and none when it is zero: 100, 87.5, 33.3.
  const double Tenths = std::round(AFraction * 1000.0);
  char Buf[32];
  if (std::fmod(Tenths, 10.0) == 0.0) {
    std::snprintf(Buf, sizeof Buf, "%.0f", Tenths / 10.0);
  } else {
    std::snprintf(Buf, sizeof Buf, "%.1f", Tenths / 10.0);
  }
  return Buf;
}

std::string ScaleValuesText(const TZolmAttribute& AAtt) {
  const TZolmDiscreteScale* Scale = AAtt.DiscreteScale();
  if (Scale == nullptr) return std::string(msg::kToolInfoNoScale);
  std::string Text;
  for (int v = 0; v < Scale->Count(); ++v) {
    if (v > 0) Text += ", ";
    Text += Scale->GetNames(v);
    // Bad is tested first, so a value marked both bad and good shows only "(-)".
    if (Scale->IsBad(v)) {
      Text += "(-)";
    } else if (Scale->IsGood(v)) {
      Text += "(+)";
    }
  }
  // Ascending is the default order and adds no text. Only descending and unordered scales are
  // named.
  if (Scale->Order() == ordDescending) Text += Format("; %s", msg::kToolInfoDescending);
  if (Scale->Order() == ordNone) Text += Format("; %s", msg::kToolInfoUnordered);
  if (!Scale->ScaleUnit().empty()) Text += Format("; [%s]", Scale->ScaleUnit());
  return Text;
}

std::string ModelInfoReport(const TZolmModel& AModel) {
  std::string Out;
  auto Line = [&Out](const std::string& S) { Out += S + "\n"; };

  // The model's own name is used when set; ModelName is the fallback only when Name is empty.
  Line(AModel.Name().empty() ? AModel.ModelName() : AModel.Name());
  if (!AModel.Description().empty()) Line(Format(msg::kToolInfoDescription, AModel.Description()));

  TZolmModelStatistics Stat;
  AModel.Statistics(Stat);
  Line(Format(msg::kToolInfoCounts, Stat.Attributes, Stat.BasicAttributes, Stat.AggregateAttributes,
              Stat.LinkedAttributes, Stat.Scales, Stat.Functions, Stat.Options, Stat.Depth));
  Line("");
  Line(std::string(msg::kToolInfoTree));
  // Prefix is the tree drawing that ForEachTreeRow supplies for the row. Every row gets the scale
  // text, then a function summary and a link target when the attribute has them.
  ForEachTreeRow(AModel, [&](TZolmAttribute* Att, const std::string& Prefix) {
    std::string Row = Prefix + Att->Name() + ": " + ScaleValuesText(*Att);
    if (const TZolmFunction* F = Att->Funct()) {
      Row +=
          "  {" +
          Format(msg::kToolInfoFunction, F->Count(), F->EntCount(), PercentText(F->Determined())) +
          "}";
    }
    if (Att->Link() != nullptr) {
      Row += "  {" + Format(msg::kToolInfoLinked, AttributePath(Att->Link())) + "}";
    }
    Line(Row);
  });

  Line("");
  Line(Format(msg::kToolInfoOptions, AModel.OptionCount()));
  for (int i = 0; i < AModel.OptionCount(); ++i) {
    std::string Row = "  " + AModel.Options().Strings(i);
    // Only unselected options get a marker; selected ones are printed bare.
    if (!AModel.GetSelected(i)) Row += Format(" %s", msg::kToolInfoNotSelected);
    Line(Row);
  }
  return Out;
}

}  // namespace zolm::toolkit
