// The JSON form of a model: everything the model file carries, as a JSON
// document that scripts, other languages and editors can read and write.
//
// The document is one object: the form's name and version, the model's
// name, description, option names and settings, and the attribute tree as
// nested objects. Each attribute carries its name, description, scale
// (order, interval flag, values with names, descriptions and bad/good
// groups), decision function (the rule table in canonical order, first
// input most significant and the last varying fastest, each rule with the
// input value names it applies to, its Low..High interval and the entered
// flag; weights, consistency and rounding), its stored option values and
// its inputs. docs/json-format.md documents the schema.
//
// Writing and reading back gives the same model: saving that model as a
// model file gives the same bytes as saving the original. What the reader
// would refuse in a written text can be found beforehand without writing
// (CheckModelForJson), so a large model is written as a stream. The writer emits
// a fixed layout (two-space indentation, one rule per line, LF line ends),
// so writing a model read from JSON gives the JSON text back.
//
// The reader checks the whole document against the schema and refuses
// anything malformed or inconsistent (a wrong type, an unknown key, a rule
// table of the wrong size, a rule whose input value names disagree with its
// place in the table, an option value that is no value of the scale) with
// one EZolmError naming where, e.g.
//   attribute "Price": rule table has 8 rules, expected 9
// Rule intervals are taken as the model file takes them: any integer is
// kept, also one outside the scale. Trees and documents of any depth are
// handled without recursion.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zolm {

class TZolmModel;

// Takes the bytes of a text piece by piece.
using TJsonSink = std::function<void(std::string_view)>;

// The whole model as JSON text (UTF-8, LF after every line). The model is
// not changed.
std::string SaveModelToJson(TZolmModel& AModel);
// The same text handed to Sink in pieces of some 64 KB as it is made, so
// that the text of a large model is never held whole.
void WriteModelJson(TZolmModel& AModel, const TJsonSink& Sink);

// What writing AModel as JSON would meet, found without making the text
// (the rule lines are not visited): Refusal names what the reader would
// refuse in the text written (a text holding a character 0, a rule table
// whose size does not fit the attribute's inputs), e.g.
//   attribute "Price": rule table has 8 rules, expected 9
// and is empty when it would read back; Replaced tells that a text held a
// malformed UTF-8 sequence, which is written as U+FFFD.
struct TJsonCheck {
  std::string Refusal;
  bool Replaced = false;
};
TJsonCheck CheckModelForJson(TZolmModel& AModel);

// Reads a JSON model into AModel, meant for a freshly created model: the
// attribute tree is replaced, option names are appended, settings present
// in the document are set. Afterwards the attributes are linked, `Modified`
// is false and `Evaluate` true. EZolmError with a clear message for text
// that is no JSON, or JSON that is no valid model; the model is then left
// as it was before the call (the whole document is read before the tree is
// replaced).
// Option values past the option count are dropped, with one line per
// attribute added to Warnings when given.
void LoadModelFromJson(TZolmModel& AModel, std::string_view Text,
                       std::vector<std::string>* Warnings = nullptr);

// The schema of the form: each object ("document", "settings", "attribute",
// "scale", "scale value", "function", "weights", "rule", "option text") with
// its keys in the order they are written, and whether the reader requires
// them. These are the tables the writer and the reader work from.
struct TJsonKey {
  std::string_view Key;
  bool Required = false;
};
struct TJsonObject {
  std::string_view Name;
  std::vector<TJsonKey> Keys;
};
std::vector<TJsonObject> JsonSchema();

}  // namespace zolm
