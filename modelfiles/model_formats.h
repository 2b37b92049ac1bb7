// One entry to every whole-model format: the model file, KEL, MURN and the
// JSON form, chosen by file name or by name.
//
// Loading gives the same kind of model whatever the format: a freshly
// created model gets the attribute tree, option names and settings the
// file carries, its attributes are linked, `Modified` is false. Warnings of
// a reader are appended to the caller's list, one per entry.
//
// Saving says what a format cannot carry: the written text is read back
// and compared with the model kind by kind (names, descriptions, scales,
// rules, weights, options, settings, ...); each kind that did not survive
// gives one warning. A KEL or MURN text that would not read back at all
// (e.g. MURN with ";" in the value names of a function's input) is refused
// with EZolmError, and nothing is written. The JSON form carries everything
// (but malformed UTF-8, which no reader produces); its text is not read
// back but checked beforehand for what its reader refuses (a character 0
// in a text, a rule table that does not fit the inputs), and written as a
// stream. The model file carries all but line breaks at the ends of
// multi-line descriptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modelfiles/model_json.h"

namespace zolm {

class TZolmModel;

enum class TModelFormat { mfZlm, mfKel, mfMurn, mfJson };

// The format of a file by the extension of its name (.zlm .kel .murn .json,
// letter case ignored): the one rule of every front end. A name without one
// of these extensions is refused with EZolmError ("Unknown model format of
// ...") unless the caller passes a Default, which such a name then gets: the
// editor passes the model file format, as it opens or creates a model under
// any name it is given. Front ends report a refusal in their own way (the
// command line as a usage error, Python as its model error).
TModelFormat ModelFormatFromFileName(const std::string& FN,
                                     std::optional<TModelFormat> Default = std::nullopt);
// "zlm", "kel", "murn", "json" (case-insensitive); nullopt for anything else.
std::optional<TModelFormat> ModelFormatFromName(std::string_view Name);
// The format's name as ModelFormatFromName takes it.
std::string_view ModelFormatName(TModelFormat F);

// Loads/saves a whole model in a format; reader warnings are appended to
// Warnings (if given); what a format cannot carry is appended to Warnings
// on save. Files are written through a temporary file renamed over the
// target, so a failure leaves no partial file. After SaveModel `Modified`
// is false, except for KEL (an export: the flag is left alone).
void LoadModel(TZolmModel& AModel, const std::string& FN, TModelFormat F,
               std::vector<std::string>* Warnings = nullptr);
void SaveModel(TZolmModel& AModel, const std::string& FN, TModelFormat F,
               std::vector<std::string>* Warnings = nullptr);

// The same to/from memory (bytes of the file). Bytes are decoded as files
// are (byte-order mark, else UTF-8, else Windows-1252).
void LoadModelFromText(TZolmModel& AModel, std::string_view Bytes, TModelFormat F,
                       std::vector<std::string>* Warnings = nullptr);
std::string SaveModelToText(TZolmModel& AModel, TModelFormat F,
                            std::vector<std::string>* Warnings = nullptr);
// The bytes SaveModelToText gives, handed to Sink: the JSON form in pieces as
// it is made (never held whole), the others whole once checked. A model a
// format refuses reaches Sink not at all.
void WriteModel(TZolmModel& AModel, TModelFormat F, const TJsonSink& Sink,
                std::vector<std::string>* Warnings = nullptr);

}  // namespace zolm
