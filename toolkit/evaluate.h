// Evaluating the options of a data file and writing one row per option.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "optdata/data_file.h"

namespace zolm {
class TZolmAttribute;
class TZolmModel;
}  // namespace zolm

namespace zolm::toolkit {

// The forms of the evaluated table: comma-separated, tab-delimited, one JSON array of
// objects, or one JSON object per line.
enum class TResultFormat { rfCsv, rfTsv, rfJson, rfJsonLines };

// The format a file name's extension tells (.csv; .tsv, .tab, .txt; .json; .jsonl, .ndjson;
// any letter case), or none.
std::optional<TResultFormat> ResultFormatOf(const std::string& FN);
// The format named "csv", "tsv", "json" or "jsonl", or none.
std::optional<TResultFormat> ResultFormatFromName(std::string_view AName);

// The attributes a result shows: every attribute below the root ("all", also for an empty
// list), the basic ones ("basic"), or the named ones in the order given (as FindAttribute;
// an unknown name raises EZolmError with the closest attribute name).
std::vector<TZolmAttribute*> ResultAttributes(const TZolmModel& AModel,
                                              const std::vector<std::string>& ANames);

// What an evaluation writes and how.
struct TEvaluateOptions {
  TValueForm Values = TValueForm::vfNames;  // cells as value names or value numbers
  TResultFormat Format = TResultFormat::rfCsv;
  std::vector<TZolmAttribute*> Attributes;  // the columns, in order
  bool General = false;                     // the general path even where the bulk one fits
  int Threads = 1;
};

// Evaluates every option of AData with AModel and hands the table to Out piece by piece, in
// order: a header row "option" and the attributes' names (their paths where two attributes
// share a name), then a row per option in file order. A cell is a value, values of a set
// joined by ";" (a JSON array), or "*" for the undefined value (JSON null).
//
// Where the model fits the one-byte table of the bulk path (TCompactOptions::Supports) the
// cells go straight into it and are evaluated in blocks on Threads threads; otherwise, or
// when a result does not fit that table, the options are stored in the model and evaluated
// there (the model's stored options are replaced then). Both give the same table. Returns
// true when the bulk path was taken.
bool EvaluateData(TZolmModel& AModel, const TDataFile& AData, const TEvaluateOptions& AOptions,
                  const std::function<void(std::string_view)>& Out);

}  // namespace zolm::toolkit
