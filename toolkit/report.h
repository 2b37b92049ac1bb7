// The report of a model as one self-contained HTML document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolm {
class TZolmModel;
class TZolmSettings;
}  // namespace zolm

namespace zolm::toolkit {

// The sections of a report, in the order they are printed. Their numbers are the members of
// the model's selected report kinds (TZolmSettings::SelectedReports).
enum class TReportSection {
  Model = 0,
  Scales = 1,
  Functions = 2,
  Weights = 3,
  Options = 4,
  Status = 5
};

// Every section, in order.
std::vector<TReportSection> AllReportSections();
// The name a user writes for a section ("model", "scales", "functions", "weights", "options",
// "status").
std::string_view ReportSectionName(TReportSection ASection);
// The sections named in the comma-separated AList (letter case ignored), in report order.
// EZolmError naming the unknown word and the known ones.
std::vector<TReportSection> ParseReportSections(std::string_view AList);
// The sections the settings select, in report order.
std::vector<TReportSection> SelectedReportSections(const TZolmSettings& ASettings);

// What a caller can choose beyond the model's own settings.
struct TReportOptions {
  std::vector<TReportSection> Sections;  // empty: the model's selected report kinds
  std::vector<int> WhatIfOptions;        // options analysed in the options section
  int MaxRules = 1000;                   // rows of a rule listing shown before it is cut
};

// The report of AModel as HTML: styles inline, pictures as inline SVG (the tree drawn by
// Graphviz, the option chart, weight bars), no script. Follows the model's settings: page
// breaks before sections, font, bad and good colours (a colour 0 means the built-in one),
// decimals of weights and the weight kinds selected, evaluation columns per table, trimming of
// value names, and the function display flags (compact listing, entered rules only, rule
// numbers, weights). Evaluates the options and refits the actual weights of every function;
// nothing else in the model changes.
std::string ReportHtml(TZolmModel& AModel, const TReportOptions& AOptions);

// A colour number of the settings (0xRRGGBB) as "#rrggbb", ADefault when it is 0.
std::string ColorText(int AColor, std::string_view ADefault);

}  // namespace zolm::toolkit
