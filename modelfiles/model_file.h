// Reading and writing models in the model file format.
//
// A model file is an XML document of the system's dialect whose document
// element is "ZOLm": the model's name, description, option names and
// settings, then one ATTRIBUTE element per top attribute, each holding its
// scale, its decision function, its option values and its inputs
// recursively. The same vocabulary serves two in-memory forms: the whole
// model held in lines (the saved list, without VERSION and CREATED) and one
// attribute subtree (document element "SUBTREE").
//
// Readers build the attribute tree in two passes per attribute: inputs,
// scale and option values first, the function last, so that the rule table
// is built for the complete list of inputs whatever the element order. Rule
// values are copied into the table as they stand, without checking them
// against the scales; nothing is derived or recomputed. After a whole-model
// read the attributes are linked, `Modified` is false and `Evaluate` true.
// A reading error leaves what was read so far in the model (a new, partly
// filled attribute tree); callers discard such a model.
//
// Text is UTF-8 inside; files are read through the foundation's decoder
// (byte-order mark, else UTF-8, else Windows-1252) and always written as
// UTF-8 without byte-order mark, CR LF after every line. Trees of any depth
// are read and written without recursion.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/textfile.h"

namespace zolm {

class TZolmModel;
class TZolmAttribute;

// Reads the model file FN into AModel (meant for a freshly created model:
// the attribute tree is replaced, option names are appended, only the
// settings present in the file change). EFileError when the file cannot be
// read, EXmlError for a document that is not of the dialect, EZolmError
// "Unsupported file format:"FN"" when its document element is not "ZOLm",
// EConvertError for a Boolean or integer element with bad text.
//
// Option values of an attribute past the model's option count belong to no
// option and are dropped (every model reader does so); with Warnings, one
// line per attribute that held such values is added.
void LoadFromFile(TZolmModel& AModel, const std::string& FN,
                  std::vector<std::string>* Warnings = nullptr);

// The same from the lines of a saved list ("SavedList" stands for the file
// name in the format error).
void LoadAllFromStringList(TZolmModel& AModel, const TextLines& S,
                           std::vector<std::string>* Warnings = nullptr);

// Drops the option values past AModel's option count; with Warnings, adds
// one line per attribute that held such values.
void DropStrayOptionValues(TZolmModel& AModel, std::vector<std::string>* Warnings);

// Reads a subtree document and returns its first ATTRIBUTE with everything
// below it, attached to nothing and owned by the caller; null when the
// document holds no ATTRIBUTE. AModel is not changed and nothing is linked.
// EZolmError "Unsupported string format" when the document element is not
// "SUBTREE".
std::unique_ptr<TZolmAttribute> LoadFromStringList(const TZolmModel& AModel,
                                                   const TextLines& AList);

// Writes the model file FN (with VERSION and CREATED); afterwards
// `Modified` is false. Sets `XmlUtf8`.
void SaveToFile(TZolmModel& AModel, const std::string& FN);

// The lines of the model file as SaveToFile writes them, into AList
// (cleared first); ACreated, when not empty, is written as the creation time
// instead of the present time. Afterwards `Modified` is false.
void SaveModelFileToStringList(TZolmModel& AModel, TextLines& AList,
                               std::string_view ACreated = {});

// Writes the saved-list form into AList (cleared first): no VERSION and
// CREATED, the model description always as one text. Afterwards `Modified`
// is false.
void SaveAllToStringList(TZolmModel& AModel, TextLines& AList);

// Writes the subtree form of AAtt (of the model's root when AAtt is null)
// into AList (cleared first). `Modified` is not touched.
void SaveToStringList(const TZolmModel& AModel, const TZolmAttribute* AAtt, TextLines& AList);

// An independent copy of AAtt (the root when null) with its whole subtree:
// names, descriptions, scales, functions and option values, written to the
// subtree form and read back. The copy has no parent and belongs to the
// caller; the model is not changed.
std::unique_ptr<TZolmAttribute> CloneSubtree(const TZolmModel& AModel, const TZolmAttribute* AAtt);

}  // namespace zolm
