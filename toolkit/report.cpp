/*
 * Writes a model as one self-contained HTML page. TReportWriter appends everything to a single
 * string in order: the head with generated CSS, the title and description, then one section per
 * chosen report part, each written by its own method from the model, its settings and the report
 * options. Texts reach the page through Esc or Tag, which escape them, while the tree picture and
 * option chart are embedded as inline SVG. The free functions map sections to names and back, pick
 * the sections the settings select, and turn stored colour numbers into CSS colours.
 */
#include "toolkit/report.h"

#include <algorithm>
#include <cstdio>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/lookup.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "toolkit/compact_rules.h"
#include "toolkit/dot_export.h"
#include "toolkit/function_reports.h"
#include "toolkit/graphviz.h"
#include "toolkit/model_info.h"
#include "toolkit/option_chart.h"
#include "toolkit/tree_text.h"
#include "toolkit/values.h"
#include "toolkit/whatif.h"

namespace zolm::toolkit {

namespace {

// Section names indexed by TReportSection value. The order must match the enum, because
// ReportSectionName and ParseReportSections both index this array by the enum's integer.
constexpr std::string_view kSectionNames[] = {"model",   "scales",  "functions",
                                              "weights", "options", "status"};

std::string Esc(std::string_view AText) { return MarkupText(std::string(AText)); }

// An element whose text content is escaped. The class, when given, is inserted unescaped, so only
// fixed class names are passed here.
std::string Tag(std::string_view ATag, std::string_view AText, std::string_view AClass = {}) {
  std::string Out = "<" + std::string(ATag);
  if (!AClass.empty()) Out += " class=\"" + std::string(AClass) + "\"";
  return Out + ">" + Esc(AText) + "</" + std::string(ATag) + ">";
}

// A table header row of escaped texts inside thead, so printed pages repeat it.
std::string Head(const std::vector<std::string>& ACells) {
  std::string Out = "<thead><tr>";
  for (const std::string& C : ACells) Out += Tag("th", C);
  return Out + "</tr></thead>\n";
}

// A fixed-point number with the decimals clamped to 0..10, so a setting of -1 prints a whole
// number and 15 prints ten places.
std::string Fixed(double AValue, int ADecimals) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.*f", std::clamp(ADecimals, 0, 10), AValue);
  return Buf;
}

// The weight at Idx as text, or "-" when Idx is outside the array, so a short or empty array never
// reads out of bounds.
std::string Weight(const floatarray& W, int Idx, int ADecimals) {
  if (Idx < 0 || Idx >= static_cast<int>(W.size())) return "-";
  return Fixed(W[static_cast<std::size_t>(Idx)], ADecimals);
}

// An SVG picture as an element of the page: what comes before its <svg> (XML header, document
// type, comments) is left out.
std::string InlineSvg(const std::string& ASvg) {
  // An empty string when the text has no <svg> element.
  const std::size_t At = ASvg.find("<svg");
  return At == std::string::npos ? std::string() : ASvg.substr(At);
}

// An argument beyond the attribute's inputs is named by its 1-based number, so index 2 shows as
// "3".
std::string InputName(const TZolmAttribute& AAtt, int A) {
  return A < AAtt.InpCount() ? AAtt.GetInputs(A)->Name() : std::to_string(A + 1);
}

// A value name in a span marked bad or good by the scale.
std::string MarkedValue(const TZolmAttribute& AAtt, int V, std::string_view AText) {
  const TZolmDiscreteScale* S = AAtt.DiscreteScale();
  // Values outside the scale, or with no discrete scale, get no mark. Bad is tested before good.
  if (S != nullptr && V >= 0 && V < S->Count()) {
    if (S->IsBad(V)) return Tag("span", AText, "bad");
    if (S->IsGood(V)) return Tag("span", AText, "good");
  }
  return Esc(AText);
}

// Attributes in the order the tree drawing lists them, so the scale sections follow the tree's
// order.
std::vector<TZolmAttribute*> TreeRowAttributes(const TZolmModel& AModel) {
  std::vector<TZolmAttribute*> Atts;
  ForEachTreeRow(AModel, [&](TZolmAttribute* A, const std::string&) { Atts.push_back(A); });
  return Atts;
}

class TReportWriter {
 public:
  // Holds references only, so the model, its settings and the options must outlive the writer.
  // ReportHtml meets this by using the writer within one expression.
  TReportWriter(TZolmModel& AModel, const TReportOptions& AOptions)
      : FModel(AModel), FSettings(AModel.Settings()), FOptions(AOptions) {}

  std::string Html() {
    const std::string Title = FModel.Name().empty() ? FModel.ModelName() : FModel.Name();
    Out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    Out += Tag("title", Title) + "\n";
    Out += "<style>\n" + Style() + "</style>\n</head>\n<body>\n";
    Out += Tag("h1", Title) + "\n";
    if (!FModel.Description().empty()) Out += Tag("p", FModel.Description(), "description") + "\n";
    // Sections given in the options win, and an empty list falls back to the ones the settings
    // select.
    const std::vector<TReportSection> Sections =
        FOptions.Sections.empty() ? SelectedReportSections(FSettings) : FOptions.Sections;
    bool First = true;
    for (TReportSection S : Sections) {
      // When page breaks are on, every section except the first gets the break class, so the page
      // never opens with a forced break.
      Out += "<section id=\"" + std::string(ReportSectionName(S)) + "\"" +
             (FSettings.PageBreak() && !First ? " class=\"break\"" : "") + ">\n";
      First = false;
      switch (S) {
        case TReportSection::Model:
          ModelSection();
          break;
        case TReportSection::Scales:
          ScalesSection();
          break;
        case TReportSection::Functions:
          FunctionsSection();
          break;
        case TReportSection::Weights:
          WeightsSection();
          break;
        case TReportSection::Options:
          OptionsSection();
          break;
        case TReportSection::Status:
          StatusSection();
          break;
      }
      Out += "</section>\n";
    }
    Out += "</body>\n</html>\n";
    // Out is moved out of the writer, so each writer produces one page.
    return std::move(Out);
  }

 private:
  TZolmModel& FModel;
  const TZolmSettings& FSettings;
  const TReportOptions& FOptions;
  std::string Out;

  std::string Style() const {
    // A stored colour of 0 falls back to the built-in default (see ColorText).
    const std::string Bad = ColorText(FSettings.BadColor(), kBadColor);
    const std::string Good = ColorText(FSettings.GoodColor(), kGoodColor);
    std::string Font = FSettings.FontName();
    // Characters that could end the quoted font name or the CSS rule are removed before the name
    // goes into the style sheet.
    Font.erase(std::remove_if(Font.begin(), Font.end(),
                              [](char C) {
                                return C == '"' || C == '<' || C == '>' || C == ';' || C == '{' ||
                                       C == '}' || C == '\\';
                              }),
               Font.end());
    // A zero or negative font size falls back to 10 pt.
    const int Size = FSettings.FontSize() > 0 ? FSettings.FontSize() : 10;
    // thead as a header group repeats table headings on each printed page, and rows avoid breaking
    // across pages. The vbad and vgood classes only add bold, because those cells already have a
    // goodness background.
    return "body{font-family:\"" + Font + "\",sans-serif;font-size:" + std::to_string(Size) +
           "pt;margin:1.5em}\n"
           "h1{font-size:180%}h2{font-size:140%;border-bottom:1px solid #888}h3{font-size:115%}\n"
           "table{border-collapse:collapse;margin:.4em 0 1em 0}\n"
           "th,td{border:1px solid #aaa;padding:2px 6px;text-align:left;vertical-align:top}\n"
           "th{background:#eee}\n"
           "thead{display:table-header-group}\n"
           "tr{page-break-inside:avoid;break-inside:avoid}\n"
           "section.break{page-break-before:always;break-before:page}\n"
           "h2,h3{page-break-after:avoid;break-after:avoid}\n"
           ".bad{color:" +
           Bad +
           ";font-weight:bold}\n"
           ".good{color:" +
           Good +
           ";font-weight:bold}\n"
           "tr.entered td{font-weight:bold}\n"
           "td.vbad,td.vgood{font-weight:bold}\n"
           ".tree{white-space:pre;font-family:monospace}\n"
           ".set{font-style:italic}.undefined{color:#777;font-style:italic}\n"
           ".note{font-style:italic;color:#444}\n"
           "td.num{text-align:right}\n"
           "svg{max-width:100%;height:auto}\n"
           "@media print{body{margin:0}}\n";
  }

  void H2(std::string_view AText) { Out += Tag("h2", AText) + "\n"; }
  void H3(std::string_view AText) { Out += Tag("h3", AText) + "\n"; }
  void Note(std::string_view AText) { Out += Tag("p", AText, "note") + "\n"; }

  void ModelSection() {
    H2(msg::kRptSectionModel);
    H3(msg::kRptTree);
    // If rendering the picture throws, a note with the error text takes its place, and the
    // attribute table still follows.
    try {
      Out +=
          "<div class=\"picture\">" + InlineSvg(RenderDot(ModelToDot(FModel), "svg")) + "</div>\n";
    } catch (const std::exception& E) {
      Note(Format(msg::kRptNoPicture, E.what()));
    }
    H3(msg::kRptAttributes);
    Out += "<table class=\"attributes\">\n" +
           Head({std::string(msg::kRptAttribute), std::string(msg::kRptScale),
                 std::string(msg::kRptDescription)}) +
           "<tbody>\n";
    // One table row per tree row. The prefix sits in a monospaced, whitespace-preserving span, so
    // the drawn tree lines stay aligned across rows.
    ForEachTreeRow(FModel, [&](TZolmAttribute* A, const std::string& Prefix) {
      Out += "<tr><td><span class=\"tree\">" + Esc(Prefix) + "</span>" + Esc(A->Name()) + "</td>" +
             Tag("td", ScaleValuesText(*A)) + Tag("td", A->Description()) + "</tr>\n";
    });
    Out += "</tbody></table>\n";
  }

  void ScalesSection() {
    H2(msg::kRptSectionScales);
    for (TZolmAttribute* A : TreeRowAttributes(FModel)) {
      const TZolmDiscreteScale* S = A->DiscreteScale();
      // Attributes without a discrete scale get no subsection.
      if (S == nullptr) continue;
      H3(DisplayName(FModel, A));
      std::string Order = std::string(msg::kRptAscending);
      if (S->Order() == ordDescending) Order = std::string(msg::kToolInfoDescending);
      if (S->Order() == ordNone) Order = std::string(msg::kToolInfoUnordered);
      std::string Line = Format(msg::kRptOrder, Order);
      if (!S->ScaleUnit().empty()) Line += "; " + Format(msg::kRptUnit, S->ScaleUnit());
      Out += Tag("p", Line) + "\n";
      Out += "<table class=\"scale\">\n" +
             Head({"#", std::string(msg::kRptValue), std::string(msg::kRptMark),
                   std::string(msg::kRptDescription)}) +
             "<tbody>\n";
      for (int v = 0; v < S->Count(); ++v) {
        std::string Mark;
        // A value with neither mark leaves the Mark cell empty.
        if (S->IsBad(v)) Mark = Tag("span", msg::kRptBad, "bad");
        if (S->IsGood(v)) Mark = Tag("span", msg::kRptGood, "good");
        // Values are numbered from 1 in the table.
        Out += "<tr><td class=\"num\">" + std::to_string(v + 1) + "</td><td>" +
               MarkedValue(*A, v, S->GetNames(v)) + "</td><td>" + Mark + "</td>" +
               Tag("td", S->GetDescriptions(v)) + "</tr>\n";
      }
      Out += "</tbody></table>\n";
    }
  }

  // The attributes that FunctionAttributes returns for an empty second argument. The functions,
  // weights and status sections all use this same list.
  std::vector<TZolmAttribute*> Functions() const { return FunctionAttributes(FModel, {}); }

  // A note appears only when rows were left out, for example "50 of 120".
  void Cut(int AShown, int ATotal) {
    if (AShown < ATotal) Note(Format(msg::kRptCut, AShown, ATotal));
  }

  void FunctionsSection() {
    H2(msg::kRptSectionFunctions);
    const std::vector<TZolmAttribute*> Atts = Functions();
    if (Atts.empty()) Note(msg::kRptNoFunctions);
    for (TZolmAttribute* A : Atts) {
      const TZolmFunction& F = *A->Funct();
      H3(DisplayName(FModel, A));
      Out += Tag("p", Format(msg::kRptFunctionSummary, F.ArgCount(), F.Count(), F.EntCount(),
                             PercentText(F.Determined()))) +
             "\n";
      // The weights line appears only when the settings ask for it and the function uses weights.
      // Each entry is an input name and its required weight, e.g. "Price 40%" with zero decimals.
      if (FSettings.FncShowWeights() && F.UseWeights()) {
        std::string W;
        for (int a = 0; a < F.ArgCount(); ++a) {
          W += (a > 0 ? ", " : "") + InputName(*A, a) + " " +
               Weight(F.RequiredWeights, a, FSettings.WeightDec()) + "%";
        }
        Out += Tag("p", Format(msg::kRptFunctionWeights, W)) + "\n";
      }
      // The settings choose between grouped rows from CompactRules and one row per rule.
      if (FSettings.FncComplex()) {
        CompactTable(*A);
      } else {
        FullTable(*A);
      }
    }
  }

  std::vector<std::string> RuleHeader(const TZolmAttribute& A, bool ANumbers) const {
    std::vector<std::string> H;
    if (ANumbers) H.push_back("#");
    for (int a = 0; a < A.Funct()->ArgCount(); ++a) H.push_back(InputName(A, a));
    H.push_back(A.Name());
    return H;
  }

  void FullTable(const TZolmAttribute& A) {
    const TZolmFunction& F = *A.Funct();
    const bool Numbers = FSettings.FncShowNum();
    // With the entered-only setting, rules that were not entered are neither shown nor counted.
    if (FSettings.FncEntered()) Note(msg::kRptEnteredOnly);
    std::vector<std::string> H = RuleHeader(A, Numbers);
    H.push_back(std::string(msg::kToolRulesEntered));
    Out += "<table class=\"rules\">\n" + Head(H) + "<tbody>\n";
    int Total = 0;
    int Shown = 0;
    // Total counts every rule that passes the filter, while Shown counts only those written, up to
    // MaxRules. Rules past the limit are still counted, so Cut can report for example 100 of 240.
    for (int r = 0; r < F.Count(); ++r) {
      const bool Entered = F.RuleEntered(r);
      if (FSettings.FncEntered() && !Entered) continue;
      ++Total;
      if (Shown >= FOptions.MaxRules) continue;
      ++Shown;
      Out += Entered ? "<tr class=\"entered\">" : "<tr>";
      if (Numbers) Out += "<td class=\"num\">" + std::to_string(r + 1) + "</td>";
      for (int a = 0; a < F.ArgCount(); ++a) {
        // Argument values beyond the attribute's inputs are printed as bare numbers.
        const int V = F.ArgVal(a, r);
        Out += "<td>" +
               (a < A.InpCount() ? MarkedValue(*A.GetInputs(a), V, ValueName(*A.GetInputs(a), V))
                                 : std::to_string(V)) +
               "</td>";
      }
      // A rule's result is a range of value indices. A single value is shown marked, and a wider
      // range is shown as interval text.
      const int Low = F.RuleValLow(r);
      const int High = F.RuleValHigh(r);
      Out +=
          "<td>" +
          (Low == High ? MarkedValue(A, Low, ValueName(A, Low)) : Esc(IntervalText(A, Low, High))) +
          "</td><td>" + (Entered ? "*" : "") + "</td></tr>\n";
    }
    Out += "</tbody></table>\n";
    Cut(Shown, Total);
  }

  void CompactTable(const TZolmAttribute& A) {
    const TZolmFunction& F = *A.Funct();
    Note(msg::kRptCompactNote);
    std::vector<std::string> H = RuleHeader(A, false);
    H.push_back(std::string(msg::kToolRulesCount));
    H.push_back(std::string(msg::kToolRulesEntered));
    Out += "<table class=\"compact\">\n" + Head(H) + "<tbody>\n";
    const std::vector<TCompactRow> Rows = CompactRules(F);
    // Groups beyond MaxRules are not written, and Cut then notes how many of all the groups were
    // shown.
    const int Shown = std::min(static_cast<int>(Rows.size()), FOptions.MaxRules);
    for (int i = 0; i < Shown; ++i) {
      const TCompactRow& Row = Rows[static_cast<std::size_t>(i)];
      Out += Row.Entered > 0 ? "<tr class=\"entered\">" : "<tr>";
      for (int a = 0; a < F.ArgCount(); ++a) {
        // Each argument has a First..Last range of value indices. Real inputs show it as named
        // range text, and extra arguments show it as "First:Last".
        const auto [First, Last] = Row.Ranges[static_cast<std::size_t>(a)];
        Out += Tag("td", a < A.InpCount() ? RangeText(*A.GetInputs(a), First, Last)
                                          : Format("%d:%d", First, Last));
      }
      Out += "<td>" +
             (Row.Low == Row.High ? MarkedValue(A, Row.Low, ValueName(A, Row.Low))
                                  : Esc(IntervalText(A, Row.Low, Row.High))) +
             "</td><td class=\"num\">" + std::to_string(Row.Rules) + "</td><td class=\"num\">" +
             (Row.Entered > 0 ? std::to_string(Row.Entered) : std::string()) + "</td></tr>\n";
    }
    Out += "</tbody></table>\n";
    Cut(Shown, static_cast<int>(Rows.size()));
  }

  void WeightsSection() {
    H2(msg::kRptSectionWeights);
    const std::vector<TZolmAttribute*> Atts = Functions();
    if (Atts.empty()) Note(msg::kRptNoFunctions);
    // The kinds the settings select: 0 required, 1 actual, 2 normalised.
    struct TKind {
      std::string_view Name;
      // A pointer to the member array to read, so one loop serves all three kinds.
      floatarray TZolmFunction::*Values;
      const char* Color;
    };
    const TKind AllKinds[] = {
        {msg::kRptWeightsRequired, &TZolmFunction::RequiredWeights, "#5d6d7e"},
        {msg::kRptWeightsActual, &TZolmFunction::ActualWeights, "#2e86c1"},
        {msg::kRptWeightsNormalised, &TZolmFunction::NormActualWeights, "#17a589"}};
    std::vector<TKind> Kinds;
    // Bit k of SelectedWeights picks AllKinds[k]. With bits 0 and 2 set, the table has required
    // and normalised columns.
    for (int k = 0; k < 3; ++k) {
      if (FSettings.SelectedWeights().test(static_cast<std::size_t>(k)))
        Kinds.push_back(AllKinds[k]);
    }
    const int Dec = FSettings.WeightDec();
    for (TZolmAttribute* A : Atts) {
      TZolmFunction& F = *A->Funct();
      // Actual weights are recalculated before the actual and normalised arrays are read below.
      F.CalcActualWeights(true);
      H3(DisplayName(FModel, A));
      std::vector<std::string> H{std::string(msg::kToolWeightsInput)};
      for (const TKind& K : Kinds) H.push_back(std::string(K.Name) + " %");
      Out += "<table class=\"weights\">\n" + Head(H) + "<tbody>\n";
      for (int a = 0; a < F.ArgCount(); ++a) {
        Out += "<tr>" + Tag("td", InputName(*A, a));
        for (const TKind& K : Kinds) {
          Out += "<td class=\"num\">" + Weight(F.*K.Values, a, Dec) + "</td>";
        }
        Out += "</tr>\n";
      }
      Out += "</tbody></table>\n";
      // Bars are drawn only when at least one kind is selected.
      if (!Kinds.empty()) Out += WeightBars(*A, Kinds) + "\n";
    }
  }

  // A horizontal bar chart: a 20-unit legend row, then for each input one 12-unit bar per kind
  // plus 8 units of spacing. With 3 kinds and 4 inputs the height is 20 + 4*44 + 4 = 200.
  template <class K>
  std::string WeightBars(const TZolmAttribute& A, const std::vector<K>& AKinds) const {
    const TZolmFunction& F = *A.Funct();
    constexpr int kLabel = 160;
    constexpr int kBarMax = 300;
    constexpr int kBar = 12;
    const int PerInput = static_cast<int>(AKinds.size()) * kBar + 8;
    const int Legend = 20;
    const int Height = Legend + F.ArgCount() * PerInput + 4;
    const int Width = kLabel + kBarMax + 70;
    std::string Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"bars\" width=\"" +
                      std::to_string(Width) + "\" height=\"" + std::to_string(Height) +
                      "\" viewBox=\"0 0 " + std::to_string(Width) + " " + std::to_string(Height) +
                      "\" font-family=\"sans-serif\" font-size=\"11\">";
    int X = kLabel;
    for (const K& Kind : AKinds) {
      Svg += "<rect x=\"" + std::to_string(X) + "\" y=\"4\" width=\"10\" height=\"10\" fill=\"" +
             Kind.Color + "\"/><text x=\"" + std::to_string(X + 14) + "\" y=\"13\">" +
             Esc(Kind.Name) + "</text>";
      // Legend entries are spaced 100 units apart whatever the length of their names.
      X += 100;
    }
    for (int a = 0; a < F.ArgCount(); ++a) {
      const int Y = Legend + a * PerInput;
      Svg += "<text x=\"0\" y=\"" + std::to_string(Y + PerInput / 2 + 2) + "\">" +
             Esc(InputName(A, a)) + "</text>";
      for (std::size_t k = 0; k < AKinds.size(); ++k) {
        const floatarray& W = F.*AKinds[k].Values;
        const double V = a < static_cast<int>(W.size()) ? W[static_cast<std::size_t>(a)] : 0.0;
        // Weights are percentages. The value is clamped to 0..100 and scaled to the 300-unit
        // maximum, so 40 gives a 120-unit bar, and a missing entry counts as 0. The label shows
        // the unclamped value.
        const int Len = static_cast<int>(std::clamp(V, 0.0, 100.0) / 100.0 * kBarMax);
        const int BY = Y + static_cast<int>(k) * kBar;
        Svg += "<rect x=\"" + std::to_string(kLabel) + "\" y=\"" + std::to_string(BY) +
               "\" width=\"" + std::to_string(Len) + "\" height=\"" + std::to_string(kBar - 2) +
               "\" fill=\"" + AKinds[k].Color + "\"/><text x=\"" +
               std::to_string(kLabel + Len + 4) + "\" y=\"" + std::to_string(BY + kBar - 3) +
               "\">" + Fixed(V, FSettings.WeightDec()) + "</text>";
      }
    }
    return Svg + "</svg>";
  }

  // One evaluation cell: the value on the colour of its goodness, sets in italics, an undefined
  // value said as such.
  std::string EvalCell(const TZolmAttribute& A, int AOpt) const {
    TByteSet Values;
    // OptionValues fills the set of value indices the option has. A false result or an empty set
    // means there is nothing discrete to show.
    const bool Discrete = OptionValues(A, AOpt, Values);
    const int Members = static_cast<int>(Values.count());
    const TZolmDiscreteScale* S = A.DiscreteScale();
    const int Count = S != nullptr ? S->Count() : 0;
    if (!Discrete || Members == 0) {
      return "<td class=\"undefined\">" + Esc(msg::kRptUndefined) + "</td>";
    }
    std::string Text;
    // A set that covers the whole of a scale with more than one value reads as "any value". A
    // scale with a single value still shows its name.
    if (Members == Count && Count > 1) {
      Text = std::string(msg::kRptAnyValue);
    } else {
      for (int v = 0; v < Count; ++v) {
        if (!Values.test(static_cast<std::size_t>(v))) continue;
        std::string Name = S->GetNames(v);
        // With a trim setting, each name is cut to that many code points, so 3 turns "medium" into
        // "med".
        if (FSettings.EvalTrim() > 0) Name = Utf8Prefix(Name, FSettings.EvalTrim());
        Text += (Text.empty() ? "" : ", ") + Name;
      }
    }
    // Sets are shown in italics. A single value takes vbad or vgood when its scale marks it, good
    // winning if both are set.
    std::string Class = Members > 1 ? "set" : "";
    if (Members == 1) {
      const int V = static_cast<int>(Values._Find_first());
      // On the goodness colour the bad and good text colours would not read; bold marks them.
      if (S->IsBad(V)) Class = "vbad";
      if (S->IsGood(V)) Class = "vgood";
    }
    return "<td style=\"background:" + GoodnessColor(Goodness(A, Values)) + "\"" +
           (Class.empty() ? "" : " class=\"" + Class + "\"") + ">" + Esc(Text) + "</td>";
  }

  // A prefix of at most ACodePoints code points. Each step passes one lead byte and then every
  // following continuation byte (10xxxxxx), so a multi-byte character is never split: "é" counts
  // as one.
  static std::string Utf8Prefix(const std::string& AText, int ACodePoints) {
    std::size_t I = 0;
    int N = 0;
    while (I < AText.size() && N < ACodePoints) {
      ++I;
      while (I < AText.size() && (static_cast<unsigned char>(AText[I]) & 0xC0) == 0x80) ++I;
      ++N;
    }
    return AText.substr(0, I);
  }

  void OptionsSection() {
    H2(msg::kRptSectionOptions);
    const int N = FModel.OptionCount();
    if (N == 0) {
      Note(msg::kRptNoOptions);
      return;
    }
    // The options are evaluated before any cell reads their values, which is why the writer holds
    // the model non-const.
    FModel.Evaluation();
    // At most PerTable options go into one table, and a zero or negative setting still gives one
    // per table. With 7 options and 3 per table, the tables hold options 1-3, 4-6 and 7.
    const int PerTable = std::max(1, FSettings.EvalColumns());
    for (int From = 0; From < N; From += PerTable) {
      const int To = std::min(N, From + PerTable);
      H3(N <= PerTable ? std::string(msg::kRptEvaluation)
                       : Format(msg::kRptEvaluationPart, From + 1, To, N));
      std::vector<std::string> H{std::string(msg::kRptAttribute)};
      for (int o = From; o < To; ++o) H.push_back(FModel.Options().Strings(o));
      Out += "<table class=\"evaluation\">\n" + Head(H) + "<tbody>\n";
      ForEachTreeRow(FModel, [&](TZolmAttribute* A, const std::string& Prefix) {
        Out += "<tr><td><span class=\"tree\">" + Esc(Prefix) + "</span>" + Esc(A->Name()) + "</td>";
        for (int o = From; o < To; ++o) Out += EvalCell(*A, o);
        Out += "</tr>\n";
      });
      Out += "</tbody></table>\n";
    }
    H3(msg::kRptChart);
    Out += "<div class=\"picture\">" +
           InlineSvg(OptionChartSvg(FModel, DefaultChartAttributes(FModel))) + "</div>\n";
    // One what-if table follows for each option listed in the report options.
    for (int Opt : FOptions.WhatIfOptions) WhatIfPart(Opt);
  }

  void WhatIfPart(int AOpt) {
    H3(Format(msg::kRptWhatIf, FModel.Options().Strings(AOpt)));
    const TWhatIfResult R = WhatIf(FModel, AOpt);
    Out += "<table class=\"whatif\">\n" + Head(WhatIfColumns()) + "<tbody>\n";
    for (const TWhatIfLine& L : WhatIfLines(FModel, R)) {
      std::string Class;
      // Rows that come out better or worse take the good or bad colour class, and unchanged rows
      // stay plain.
      if (L.Effect == TEffect::Better) Class = "good";
      if (L.Effect == TEffect::Worse) Class = "bad";
      Out += Class.empty() ? "<tr>" : "<tr class=\"" + Class + "\">";
      for (const std::string& C : L.Cells) Out += Tag("td", C);
      Out += "</tr>\n";
    }
    Out += "</tbody></table>\n";
  }

  void StatusSection() {
    H2(msg::kRptSectionStatus);
    const std::vector<TZolmAttribute*> Atts = Functions();
    if (Atts.empty()) {
      Note(msg::kRptNoFunctions);
      return;
    }
    std::vector<TFunctionCheck> Checks;
    for (TZolmAttribute* A : Atts) Checks.push_back(CheckFunction(*A));
    // Consistency and full determination are shown as coloured yes/no. Monotone and symmetric are
    // plain text.
    auto YesNo = [](bool B) {
      return B ? Tag("td", msg::kRptYes, "good") : Tag("td", msg::kRptNo, "bad");
    };
    Out += "<table class=\"status\">\n" +
           Head({std::string(msg::kRptFunction), std::string(msg::kRptConsistent),
                 std::string(msg::kRptDetermined), std::string(msg::kRptMonotone),
                 std::string(msg::kRptSymmetric), std::string(msg::kToolRulesCount),
                 std::string(msg::kToolRulesEntered), std::string(msg::kRptDeterminedPercent)}) +
           "<tbody>\n";
    int Sound = 0;
    for (const TFunctionCheck& C : Checks) {
      const TZolmFunction& F = *C.Attribute->Funct();
      // Sound counts the functions whose check reports Sound(), and the summary gives the total,
      // the sound ones and the rest.
      Sound += C.Sound() ? 1 : 0;
      Out += "<tr>" + Tag("td", DisplayName(FModel, C.Attribute)) + YesNo(C.Consistent) +
             YesNo(C.FullyDetermined) + Tag("td", C.Monotone ? msg::kRptYes : msg::kRptNo) +
             Tag("td", C.Symmetric ? msg::kRptYes : msg::kRptNo) + "<td class=\"num\">" +
             std::to_string(F.Count()) + "</td><td class=\"num\">" + std::to_string(F.EntCount()) +
             "</td><td class=\"num\">" + PercentText(F.Determined()) + "</td></tr>\n";
    }
    Out += "</tbody></table>\n";
    Out += Tag("p", Format(msg::kRptSummary, static_cast<int>(Checks.size()), Sound,
                           static_cast<int>(Checks.size()) - Sound)) +
           "\n";
    for (const TFunctionCheck& C : Checks) {
      // Functions with no findings and no inconsistent rules get no subsection.
      if (C.Status.empty() && C.InconsistentRules.empty()) continue;
      H3(DisplayName(FModel, C.Attribute));
      Out += "<ul class=\"findings\">\n";
      for (const std::string& S : C.Status) Out += Tag("li", S) + "\n";
      if (!C.InconsistentRules.empty()) {
        std::string Rules;
        for (int r : C.InconsistentRules)
          Rules += (Rules.empty() ? "#" : ", #") + std::to_string(r + 1);
        Out += Tag("li", Format(msg::kRptInconsistentRules, Rules), "bad") + "\n";
      }
      Out += "</ul>\n";
    }
  }
};

}  // namespace

std::vector<TReportSection> AllReportSections() {
  return {TReportSection::Model,   TReportSection::Scales,  TReportSection::Functions,
          TReportSection::Weights, TReportSection::Options, TReportSection::Status};
}

std::string_view ReportSectionName(TReportSection ASection) {
  // Indexes kSectionNames by the enum value, which relies on the two orders agreeing.
  return kSectionNames[static_cast<int>(ASection)];
}

std::vector<TReportSection> ParseReportSections(std::string_view AList) {
  std::vector<bool> Wanted(std::size(kSectionNames), false);
  std::size_t Start = 0;
  // The loop runs while Start <= size, so the text after the last comma is also read. An empty
  // list yields one empty word, which is skipped, and the result is empty.
  while (Start <= AList.size()) {
    // find returns npos when no comma is left, and min turns that into the end of the text.
    const std::size_t End = std::min(AList.find(',', Start), AList.size());
    std::string Word(AList.substr(Start, End - Start));
    while (!Word.empty() && Word.front() == ' ') Word.erase(0, 1);
    while (!Word.empty() && Word.back() == ' ') Word.pop_back();
    // Matching ignores case, so "Status" matches "status".
    for (char& C : Word) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    if (!Word.empty()) {
      auto It = std::find(std::begin(kSectionNames), std::end(kSectionNames), Word);
      if (It == std::end(kSectionNames)) {
        std::string Known;
        for (std::string_view N : kSectionNames)
          Known += (Known.empty() ? "" : ", ") + std::string(N);
        // An unknown word throws, and the message lists every known name.
        throw EZolmError(Format(msg::kRptUnknownSection, Word, Known));
      }
      Wanted[static_cast<std::size_t>(It - std::begin(kSectionNames))] = true;
    }
    // After the last word, End+1 passes the end of the text, which stops the loop.
    Start = End + 1;
  }
  std::vector<TReportSection> Result;
  // The result follows the fixed section order, not the order given, and repeats collapse:
  // "status,model,status" gives model, status.
  for (TReportSection S : AllReportSections()) {
    if (Wanted[static_cast<std::size_t>(S)]) Result.push_back(S);
  }
  return Result;
}

std::vector<TReportSection> SelectedReportSections(const TZolmSettings& ASettings) {
  std::vector<TReportSection> Result;
  for (TReportSection S : AllReportSections()) {
    // Bit positions in SelectedReports are the enum values.
    if (ASettings.SelectedReports().test(static_cast<std::size_t>(S))) Result.push_back(S);
  }
  return Result;
}

std::string ColorText(int AColor, std::string_view ADefault) {
  // A colour of zero gives the default text.
  if (AColor == 0) return std::string(ADefault);
  char Buf[8];
  // Only the low 24 bits are used, printed as six hex digits, so 0x3366cc gives "#3366cc".
  std::snprintf(Buf, sizeof Buf, "#%06x", static_cast<unsigned>(AColor) & 0xffffffu);
  return Buf;
}

std::string ReportHtml(TZolmModel& AModel, const TReportOptions& AOptions) {
  // A temporary writer per call; it lives until the page has been returned.
  return TReportWriter(AModel, AOptions).Html();
}

}  // namespace zolm::toolkit
