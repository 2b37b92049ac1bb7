// zolm evaluate MODEL DATA [-o OUT]: the options of a data file evaluated, one row per option.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <system_error>

#include "cli/commands.h"
#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/parallel.h"
#include "foundation/textfile.h"
#include "model/model.h"
#include "optdata/data_file.h"
#include "toolkit/evaluate.h"

namespace zolm::cli {

namespace {

// Whether Out names the file In (through another name, a link or a hard link as well).
bool SameFile(const std::string& Out, const std::string& In) {
  // The error_code overload does not throw. When OUT does not exist yet, the result is false, so a
  // new output file is never taken for an input.
  std::error_code Ec;
  return std::filesystem::equivalent(Out, In, Ec) && !Ec;
}

}  // namespace

// Binds the data-reading options of a command to the fields of Args. Because of IsMember, any
// other word for --layout, --values or --missing is rejected while parsing, so DataReadOptions
// sees only the listed words or an empty string.
void AddDataOptions(CLI::App& Cmd, TDataFileArgs& Args) {
  Cmd.add_flag("--csv", Args.Csv, "DATA is comma-separated, whatever its extension");
  Cmd.add_flag("--tab", Args.Tab, "DATA is tab-delimited, whatever its extension");
  Cmd.add_option("--layout", Args.Layout,
                 "rows: one row per option, attribute names in the first row; columns: one "
                 "column per option, attribute names in the first column (default: found from "
                 "the names)")
      ->check(CLI::IsMember({"rows", "columns"}));
  Cmd.add_option("--values", Args.Values,
                 "Cells name values by name (default) or by number counted from 1")
      ->check(CLI::IsMember({"names", "numbers"}));
  Cmd.add_flag("--ignore-unknown", Args.IgnoreUnknown,
               "A name that is no attribute of the model is a warning, not an error");
  Cmd.add_option("--missing", Args.Missing,
                 "A basic attribute without data: error (default) or undefined")
      ->check(CLI::IsMember({"error", "undefined"}));
}

// Each field left empty or unset keeps the default of TDataReadOptions; a field is changed only
// for the word that names a non-default choice.
zolm::TDataReadOptions DataReadOptions(const TDataFileArgs& Args) {
  zolm::TDataReadOptions O;
  // Giving both flags is a usage error. Giving neither leaves the delimiter to the default, which
  // the help describes as chosen by the file's extension.
  if (Args.Csv && Args.Tab) throw EUsageError(std::string(msg::kEvalCsvAndTab));
  if (Args.Csv) O.Delimiter = ',';
  if (Args.Tab) O.Delimiter = '\t';
  if (Args.Layout == "rows") O.Layout = zolm::TDataLayout::dlRows;
  if (Args.Layout == "columns") O.Layout = zolm::TDataLayout::dlColumns;
  if (Args.Values == "numbers") O.Values = zolm::TValueForm::vfNumbers;
  O.IgnoreUnknown = Args.IgnoreUnknown;
  // Only "undefined" sets this; "error" and no --missing both leave it false.
  O.MissingUndefined = Args.Missing == "undefined";
  return O;
}

// Registers "evaluate". All argument checks (same-file, format) run before the model is loaded.
// Then the model and data are read, and the result is written in pieces to standard output or to a
// file.
void RegisterEvaluate(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string Data;
    std::string Out;
    std::string Format;
    std::vector<std::string> Attributes;
    std::string From;
    std::string Path;
    TDataFileArgs DataArgs;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand("evaluate", "Evaluate the options of a data file");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("DATA", Args->Data,
                  "Data file: .csv comma-separated, anything else tab-delimited")
      ->required();
  Cmd->add_option("-o,--output", Args->Out,
                  "File to write (default: standard output); its extension tells the format")
      ->type_name("FILE");
  Cmd->add_option("--format", Args->Format, "Output format (default: by -o's extension, else csv)")
      ->check(CLI::IsMember({"csv", "tsv", "json", "jsonl"}));
  Cmd->add_option("--attributes", Args->Attributes,
                  "Columns of the result: all (default), basic, or names, comma-separated")
      ->delimiter(',')
      ->type_name("all|basic|NAME,...");
  AddDataOptions(*Cmd, Args->DataArgs);
  AddFromOption(*Cmd, Args->From);
  // For tests and measurements: the general path where the bulk path would serve.
  Cmd->add_option("--path", Args->Path)->check(CLI::IsMember({"auto", "general"}))->group("");
  Cmd->footer(
      "DATA holds one row per option: a header row of attribute names (indented or not) and "
      "the option names in the first column. Files with one column per option, as the model's "
      "settings and ZOLmEval write them, are recognised too. A cell holds a value, a set of "
      "values \"a;b\", or \"*\" or nothing for an undefined value. The result has one row per "
      "option and a column per attribute, cells written as in DATA.");
  Cmd->callback([Args, &Ctx] {
    toolkit::TEvaluateOptions O;
    const zolm::TDataReadOptions ReadOptions = DataReadOptions(Args->DataArgs);
    // Both an empty -o and "-" mean standard output, which cannot be an input file.
    if (!Args->Out.empty() && Args->Out != "-") {
      // OUT is compared with both the model and the data file, through links as well.
      for (const std::string* In : {&Args->Model, &Args->Data}) {
        if (SameFile(Args->Out, *In)) throw EUsageError(Format(msg::kEvalOutputIsInput, Args->Out));
      }
    }
    if (!Args->Format.empty()) {
      // Dereferenced without a test, relying on IsMember having limited --format to names
      // ResultFormatFromName knows.
      O.Format = *toolkit::ResultFormatFromName(Args->Format);
    } else if (!Args->Out.empty() && Args->Out != "-") {
      const auto F = toolkit::ResultFormatOf(Args->Out);
      if (!F) throw EUsageError(Format(msg::kEvalOutputExtension, Args->Out));
      O.Format = *F;
    }
    // Loaded only after the arguments are settled, so a usage error costs no reading.
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    O.Values = ReadOptions.Values;
    O.Attributes = toolkit::ResultAttributes(*Model, Args->Attributes);
    O.General = Args->Path == "general";
    O.Threads = WorkerCount();
    std::vector<std::string> Warnings;
    // The data file is read whole, and its warnings are printed before any result row is written.
    const zolm::TDataFile Data(*Model, Args->Data, ReadOptions, Warnings);
    for (const std::string& W : Warnings) Ctx.Warn(W);
    // Pieces go to the stream as they are made. The flush and the stream-state test afterwards
    // turn a failed write into one error.
    if (Args->Out.empty() || Args->Out == "-") {
      toolkit::EvaluateData(*Model, Data, O, [&Ctx](std::string_view Piece) {
        Ctx.Out.write(Piece.data(), static_cast<std::streamsize>(Piece.size()));
      });
      Ctx.Out.flush();
      if (!Ctx.Out) throw EZolmError(std::string(msg::kEvalStdoutFailed));
      return;
    }
    TextFileWriter W(Args->Out);
    toolkit::EvaluateData(*Model, Data, O, [&W](std::string_view Piece) { W.Write(Piece); });
    // Called after EvaluateData has written every piece.
    W.Commit();
  });
}

}  // namespace zolm::cli
