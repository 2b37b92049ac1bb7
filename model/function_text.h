// The two text forms of a decision function besides the model file: the rule string and the
// function text file.
//
// The rule string is one line listing the entered and the determined rules, each as an item
// "<argument digits><= or :><value>", for copying a function as text. Rule digits write value
// v (0..60) as the character v + 1 of "123456789ABC...XYZabc...xyz".
//
// The function text file is a tab-separated table for spreadsheets: a header line (an empty
// field, the input names, the attribute name), then one line per rule (all rules, or only the
// entered ones) with the rule number, the argument values, the interval and, with all rules,
// the entered flag. Value texts and the interval layout follow the model's settings
// FncDataType, FncDataAll and FncFormatType.
//
// Both forms list rules in the table's index order and read and write rule values through the
// function's rule-value setters; neither derives non-entered values. Bad content never raises:
// rule strings count the items that were not applied, text files skip bad lines.
#pragma once

#include <string>
#include <string_view>

#include "foundation/textfile.h"
#include "model/function.h"
#include "model/settings.h"

namespace zolm {

// The rule digit of value V; ERangeError when V is outside 0..60.
char RuleDigit(int V);
// The value of rule digit C, or -1 when C is no rule digit.
int RuleDigitValue(char32_t C);

// The rule string of AFnc: one item per rule that is entered or not undetermined, separated
// by single blanks. "" without attribute. ERangeError when a rule's argument or a bound that
// must be written lies outside 0..60.
std::string GetAsRuleString(const TZolmFunction& AFnc);
inline std::string AsRuleString(const TZolmFunction& AFnc) { return GetAsRuleString(AFnc); }

// Clears every rule (also for an empty RStr), then applies the items of RStr (separated by
// runs of characters with codes up to 32). An item sets a rule that is still cleared; an item
// that cannot be parsed, names no rule or names a rule already set is not applied. Returns the
// number of items not applied, or -1 when AFnc has no attribute.
int SetAsRuleString(TZolmFunction& AFnc, std::string_view RStr);

// Replaces S by the function text file lines of AFnc; S is left unchanged without attribute.
// With value names (odtText), a rule value outside the scale raises EListError.
void SaveFunctionToTextLines(const TZolmFunction& AFnc, TextLines& S,
                             const TZolmSettings& FSettings);
// Writes the same lines to FN (CR LF after each line). EFileError when FN cannot be created.
void SaveFunctionToFile(const TZolmFunction& AFnc, const std::string& FN,
                        const TZolmSettings& FSettings);

// Applies the rule lines of S to AFnc. Loaded receives the number of lines applied, Changed
// the number of those that changed the rule's Low, High or entered flag. Lines that are no
// rule lines (the header, bad numbers, values outside the scale, arguments that disagree with
// the rule) are skipped.
void LoadFunctionFromTextLines(TZolmFunction& AFnc, const TextLines& S,
                               const TZolmSettings& FSettings, int& Loaded, int& Changed);
// Reads FN (see foundation/textfile.h for encodings and line ends) and applies its lines.
// EFileError, before any rule changes, when FN cannot be read.
void LoadFunctionFromFile(TZolmFunction& AFnc, const std::string& FN,
                          const TZolmSettings& FSettings, int& Loaded, int& Changed);

}  // namespace zolm
