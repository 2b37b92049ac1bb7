// The three run steps of an evaluation: load the model file, load and
// evaluate the input option file, write every output file.
//
// `TRunContext` bundles what the steps share for one run. The entry creates
// the parsed command line, the model, the format state and the run state,
// and hands the steps a context referring to them; the context owns only
// the compact option table of a run that took the bulk path.
// Every step prints its part of the progress log on State.Out when
// State.Verbose is set, and reports failures by exception.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/textfile.h"
#include "optdata/compact_options.h"
#include "program/args.h"
#include "program/format_settings.h"
#include "program/zolmeval.h"

namespace zolm {

class TZolmModel;

// The outputs of a run that took the streamed bulk path: each written to a
// temporary file that SaveOutputs renames over its target.
struct TStreamedOutputs {
  std::vector<std::unique_ptr<TextFileWriter>> Writers;  // file 2 onwards
  std::size_t Options = 0;
};

struct TRunContext {
  const TEvalArgs& Args;        // validated command line; file 0 is the model file
  TZolmModel& Model;            // the run's model
  TFormatSettings& FileFormat;  // format state over the model's settings
  const TRunState& State;       // Verbose, SaveOnly, KeepOptions and the console
  // The evaluated options when LoadOptions took the bulk path (the model
  // then holds the option names but no values); null otherwise.
  std::unique_ptr<TCompactOptions> Fast = nullptr;
  // The written outputs when LoadOptions streamed the file (the model then
  // holds no options); null otherwise.
  std::unique_ptr<TStreamedOutputs> Streamed = nullptr;
};

// Loads file 0 into the model, saves the format defaults and, unless keeping
// or saving only, deletes the options stored in the model file.
void LoadModel(TRunContext& Run);
// Reads file 1 into the model and evaluates it (nothing when saving only).
void LoadOptions(TRunContext& Run);
// Writes every output file in command-line order, each in its own format.
void SaveOutputs(TRunContext& Run);

}  // namespace zolm
