// Write-only exports of a model: the attribute tree as a GML graph, the
// whole model as a JavaScript object literal, and the attribute tree as a
// tab-separated text.
//
// Each export has a form that fills lines in memory and a thin file wrapper
// that writes those lines as UTF-8 without byte-order mark, CR LF after
// every line, through a temporary file renamed over the target. File errors
// raise EFileError. The model is never changed.
//
// GML and JS name every attribute below the root by an identifier unique
// among them (compared ignoring letter case), assigned in pre-order: the
// base text (GML: the name; JS: the name with every character that is not a
// letter or a digit replaced by "_", lower-cased), or, when that is taken,
// base + "_" + i for the smallest i = 1, 2, ... not taken. Trees of any depth
// are exported without recursion; indentation stops growing at 200 (levels
// of the tree text, codes of the JS "indent", spaces of the JS layout), so the
// text of a tree of any depth is linear in its size: a deeper attribute is
// indented as one 200 levels deep, its "indent" codes are those of its 200
// nearest levels.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/textfile.h"

namespace zolm {

class TZolmModel;

// The directed GML graph: one node per unlinked attribute below the root,
// one edge from every attribute to each of its inputs (to the input's link
// target when the input is linked). Identifiers and labels are GML strings
// (GMLString), so the file is 7-bit ASCII.
void SaveToGMLStringList(const TZolmModel& AModel, TextLines& ALines);
void SaveToGMLFile(const TZolmModel& AModel, const std::string& FN);

// The JS assignment "ZOLm.model = {...}" with the model's name, description,
// format version, the creation time ACreated (as written, e.g.
// "2026-01-31T12:00:00") and the attribute tree with scales and functions.
void SaveToJSStringList(const TZolmModel& AModel, TextLines& ALines, std::string_view ACreated);
// The same, created now (local time).
void SaveToJSStringList(const TZolmModel& AModel, TextLines& ALines);
// The same lines handed to ALine one by one as they are made, so the text of a large model is
// never held whole.
using TLineSink = std::function<void(std::string_view)>;
void WriteJSLines(const TZolmModel& AModel, const TLineSink& ALine, std::string_view ACreated);
void WriteJSLines(const TZolmModel& AModel, const TLineSink& ALine);
void SaveToJSFile(const TZolmModel& AModel, const std::string& FN);

// One line per attribute below the root in pre-order: one space per level
// below the top, the name, then tab-separated the kind ("*" aggregate, ">"
// linked, ":" other), the scale string ("<undefined>" without a scale) and
// the description. A tab or line break inside a name, a value name or a
// description becomes a space, so every line keeps its four fields.
void SaveTreeToTabStringList(const TZolmModel& AModel, TextLines& ALines);
void SaveTreeToTabFile(const TZolmModel& AModel, const std::string& FN);

// AText as a GML string in double quotes: a line break (CR LF, CR or LF) as
// one space, "&quot;" for a double quote, "&amp;" for "&", and "&#N;" (N the
// decimal code point) for every other character below U+0020 or above
// U+007E; readers that unescape HTML entities get the text back.
std::string GMLString(std::string_view AText);

// AText as a JS string literal in double quotes: \b \t \n \f \r \" \/ \\ for
// those characters, \uXXXX (upper-case hex; a surrogate pair above U+FFFF)
// for every other character below U+0020 or above U+007E.
std::string JSString(std::string_view AText);

}  // namespace zolm
