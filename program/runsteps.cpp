#include "program/runsteps.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/parallel.h"
#include "foundation/textfile.h"
#include "model/model.h"
#include "modelfiles/model_file.h"
#include "optdata/opt_data.h"

namespace zolm {

namespace {

// One progress line, only in verbose mode.
void Log(const TRunContext& Run, const std::string& Line) {
  if (Run.State.Verbose) Run.State.Out << Line << '\n';
}

// The file name as given on the command line, made absolute: the name that
// is logged and the one that is opened.
std::string ExpandedFile(const TRunContext& Run, int Idx) {
  return ExpandFileName(Run.Args.GetFiles(Idx));
}

// Empties the model's option list. Deleting from the last option leaves
// exactly what deleting option 0 over and over leaves (also for attributes
// holding more values than the model has options), but each deletion is
// cheap instead of shifting every attribute's remaining values.
void DeleteModelOptions(TZolmModel& Model) {
  for (int i = Model.OptionCount() - 1; i >= 0; --i) Model.DeleteOption(i);
}

// The descriptor an absolute name stands for when it names one of this
// process's own open files: /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N. Such a target must be written through the descriptor,
// at its current position: resolving the name would, for standard output
// redirected to a file, replace that file (and lose the progress log already
// written to it) instead of adding the table after the log.
std::optional<int> OwnDescriptor(std::string_view Name) {
  if (Name == "/dev/stdout") return STDOUT_FILENO;
  if (Name == "/dev/stderr") return STDERR_FILENO;
  for (std::string_view Prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (Name.size() <= Prefix.size() || Name.substr(0, Prefix.size()) != Prefix) continue;
    const std::string_view Digits = Name.substr(Prefix.size());
    int Fd = -1;
    const auto [End, Ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Fd);
    if (Ec == std::errc() && End == Digits.data() + Digits.size()) return Fd;
  }
  return std::nullopt;
}

[[noreturn]] void ThrowCannotCreate(const std::string& Name, int Err) {
  throw EFileError(Format(msg::kCannotCreateFile, Name,
                          std::error_code(Err, std::generic_category()).message()));
}

// Writes the table's lines in the current delimiter format, each ended by
// CR LF, to an open descriptor of this process, streaming them so that a
// huge table is never held whole. Standard output is written through the
// run's console stream, so the table takes its place among the progress
// lines (and an in-memory run captures it like the log).
// The text of a table, handed out piece by piece in order.
using TTableText = std::function<void(const std::function<void(std::string_view)>&)>;

void WriteTableToDescriptor(const TRunContext& Run, const TTableText& Text, int Fd,
                            const std::string& Name) {
  std::ostream& Out = Run.State.Out;
  // The process's own console goes straight to the descriptor (the log
  // before it is flushed already), so a failure reports the system's reason
  // ("No space left on device", "Broken pipe"), which a stream would hide.
  const bool ConsoleIsStdout = &Out == &std::cout;
  std::string Buffer;
  const auto Flush = [&] {
    if (Fd == STDOUT_FILENO && !ConsoleIsStdout) {
      Out.write(Buffer.data(), static_cast<std::streamsize>(Buffer.size()));
      Out.flush();
      if (!Out) ThrowCannotCreate(Name, EIO);
    } else {
      std::size_t Off = 0;
      while (Off < Buffer.size()) {
        const ssize_t Put = ::write(Fd, Buffer.data() + Off, Buffer.size() - Off);
        if (Put < 0) {
          if (errno == EINTR) continue;
          ThrowCannotCreate(Name, errno);
        }
        Off += static_cast<std::size_t>(Put);
      }
    }
    Buffer.clear();
  };
  Text([&](std::string_view Piece) {
    Buffer += Piece;
    if (Buffer.size() >= (std::size_t{1} << 16)) Flush();
  });
  Flush();
}

// The general table's text: its lines, each ended by CR LF.
TTableText GridText(const TZolmOptData& Data, bool Csv) {
  return
      [&Data, Csv](const std::function<void(std::string_view)>& Out) { Data.WriteGrid(Csv, Out); };
}

// Writes output file Idx through Write, which gets the name as given, so the
// system resolves it as the shell would (a ".." after a linked folder, a
// current folder that is gone); a failure names the absolute name Shown,
// like the progress log.
void WriteAsGiven(const TRunContext& Run, int Idx, const std::string& Shown,
                  const std::function<void(const std::string&)>& Write) {
  const std::string& Given = Run.Args.GetFiles(Idx);
  try {
    Write(Given);
  } catch (const EFileError& e) {
    const std::string Prefix = Format(msg::kCannotCreateFile, Given, "");
    const std::string_view What = e.what();
    if (What.substr(0, Prefix.size()) != Prefix) throw;
    throw EFileError(Format(msg::kCannotCreateFile, Shown, What.substr(Prefix.size())));
  }
}

// Reads input file Idx through Read, which gets the name as given, for the same reason as
// WriteAsGiven; a failure that names the file names the absolute name Shown instead.
void ReadAsGiven(const TRunContext& Run, int Idx, const std::string& Shown,
                 const std::function<void(const std::string&)>& Read) {
  const std::string& Given = Run.Args.GetFiles(Idx);
  if (Given == Shown) {
    Read(Given);
    return;
  }
  auto Renamed = [&](std::string_view What) {
    const std::string Quoted = '"' + Given + '"';
    std::string Text(What);
    if (const auto At = Text.find(Quoted); At != std::string::npos) {
      Text.replace(At, Quoted.size(), '"' + Shown + '"');
    }
    return Text;
  };
  try {
    Read(Given);
  } catch (const EFileError& e) {
    throw EFileError(Renamed(e.what()));
  } catch (const EZolmError& e) {
    throw EZolmError(Renamed(e.what()));
  }
}

// Writes the table to output file Idx in the current delimiter format.
void WriteTable(const TRunContext& Run, const TZolmOptData& Data, int Idx,
                const std::string& Shown) {
  const bool Csv = Run.FileFormat.CsvFormat;
  if (const std::optional<int> Fd = OwnDescriptor(Shown)) {
    WriteTableToDescriptor(Run, GridText(Data, Csv), *Fd, Shown);
    return;
  }
  WriteAsGiven(Run, Idx, Shown, [&](const std::string& Given) {
    if (Csv) {
      Data.SaveToCSVFile(Given);
    } else {
      Data.SaveToTabFile(Given);
    }
  });
}

// One warning line on standard error for the rows (transposed: columns) of
// the input file that name no attribute of the model: their values would
// otherwise vanish without a word. Rows without a name are left out.
void WarnUnknownAttributes(const TRunContext& Run, const TZolmOptData& Data) {
  if (Run.State.Err == nullptr) return;
  std::string List;
  for (int i = 0; i < Data.AttCount(); ++i) {
    if (Data.GetAtt(i) != nullptr || Data.GetAttName(i).empty()) continue;
    if (!List.empty()) List += ';';
    ((List += '"') += Data.GetAttName(i)) += '"';
  }
  if (List.empty()) return;
  Run.State.Out.flush();
  *Run.State.Err << Format(msg::kUnknownAttributesIgnored, Run.Args.GetFiles(1), List) << '\n';
  Run.State.Err->flush();
}

// An output that is the option data file would drop the rows (transposed: columns) of
// unknown attributes that the warning let through: refused before anything is written.
void RefuseOutputOverData(const TRunContext& Run, const TZolmOptData& Data) {
  bool Unknown = false;
  for (int i = 0; i < Data.AttCount() && !Unknown; ++i) {
    Unknown = Data.GetAtt(i) == nullptr && !Data.GetAttName(i).empty();
  }
  if (!Unknown) return;
  for (int Idx = 2; Idx < Run.Args.Count(); ++Idx) {
    if (IsSameFile(Run.Args.GetFiles(1), Run.Args.GetFiles(Idx))) {
      EvalError(Format(msg::kOutputIsDataFile, Run.Args.GetFiles(Idx)));
    }
  }
}

// The bulk path of WriteTable: the compact table streamed to the target.
void WriteCompactTable(const TRunContext& Run, const TCompactOptions& Table, int Idx,
                       const std::string& Shown) {
  const bool Csv = Run.FileFormat.CsvFormat;
  const int Threads = WorkerCount();
  const TTableText Text = [&](const std::function<void(std::string_view)>& Out) {
    Table.WriteTable(Csv, Threads, Out);
  };
  if (const std::optional<int> Fd = OwnDescriptor(Shown)) {
    WriteTableToDescriptor(Run, Text, *Fd, Shown);
    return;
  }
  WriteAsGiven(Run, Idx, Shown, [&](const std::string& Given) {
    TextFileWriter W(Given);
    Text([&W](std::string_view Piece) { W.Write(Piece); });
    W.Commit();
  });
}

// Writes the evaluated options to file Idx in that file's format.
void SaveOutput(TRunContext& Run, int Idx) {
  Run.FileFormat.ApplyFileParams(Idx);
  const std::string Name = ExpandedFile(Run, Idx);
  Log(Run, Format(msg::kSavingOptions, Name));
  Log(Run, Format(msg::kOutputFileFormat, Run.FileFormat.FormatSettingsText()));

  // The output may be standard output itself, written through another
  // handle: the log printed so far must stand before the table.
  if (Run.Streamed) {
    Run.State.Out.flush();
    WriteAsGiven(Run, Idx, Name, [&](const std::string&) {
      Run.Streamed->Writers[static_cast<std::size_t>(Idx - 2)]->Commit();
    });
    Log(Run, Format(msg::kSavedOptions, static_cast<int>(Run.Streamed->Options)));
    return;
  }
  if (Run.Fast) {
    Run.State.Out.flush();
    WriteCompactTable(Run, *Run.Fast, Idx, Name);
  } else {
    TZolmOptData Data;
    Data.LoadFromModel(&Run.Model);
    Run.State.Out.flush();
    WriteTable(Run, Data, Idx, Name);
  }
  Log(Run, Format(msg::kSavedOptions, Run.Model.OptionCount()));
}

// The streamed bulk path (TCompactOptions::StreamFile), for a file with
// options as rows written only with options as rows, to regular files: every
// output goes to a temporary file that SaveOutputs renames over its target.
// False, with the model and the format state as they were, where it does
// not apply or declines; the caller then reads the file from the start.
bool LoadOptionsStreamed(TRunContext& Run, const std::string& Given) {
  TZolmSettings& Settings = Run.Model.Settings();
  if (!Settings.OptTranspose() || Run.Args.Count() <= 2) return false;
  // Each output's words apply over the state the one before left.
  const TOptDataType Type = Settings.OptDataType();
  const bool All = Settings.OptDataAll();
  const bool Levels = Settings.OptLevels();
  const bool Csv = Run.FileFormat.CsvFormat;
  std::vector<TCompactOptions::TStreamOutput> Outs;
  bool Fits = true;
  for (int Idx = 2; Idx < Run.Args.Count() && Fits; ++Idx) {
    Run.FileFormat.ApplyFileParams(Idx);
    Fits = Settings.OptTranspose() && !OwnDescriptor(ExpandedFile(Run, Idx));
    Outs.push_back({Run.FileFormat.CsvFormat,
                    Settings.OptDataType(),
                    Settings.OptLevels(),
                    Settings.OptDataAll(),
                    {}});
  }
  Settings.SetOptDataType(Type);
  Settings.SetOptDataAll(All);
  Settings.SetOptTranspose(true);
  Settings.SetOptLevels(Levels);
  Run.FileFormat.CsvFormat = Csv;
  if (!Fits) return false;

  auto Streamed = std::make_unique<TStreamedOutputs>();
  for (int Idx = 2; Idx < Run.Args.Count(); ++Idx) {
    std::unique_ptr<TextFileWriter> W = TextFileWriter::OpenAtomic(Run.Args.GetFiles(Idx));
    // Written directly or not at all: the other paths report it at its turn.
    if (!W) return false;
    Streamed->Writers.push_back(std::move(W));
  }
  // A failing write is reported by the other paths, after the outputs
  // before it have been written.
  bool WriteFailed = false;
  for (std::size_t i = 0; i < Outs.size(); ++i) {
    Outs[i].Out = [&WriteFailed, W = Streamed->Writers[i].get()](std::string_view Piece) {
      if (WriteFailed) return;
      try {
        W->Write(Piece);
      } catch (const EFileError&) {
        WriteFailed = true;
      }
    };
  }
  std::size_t Options = 0;
  if (TCompactOptions::StreamFile(Given, Run.Model, Csv, WorkerCount(), Outs, Options) !=
          TCompactOptions::TStreamResult::Done ||
      WriteFailed) {
    return false;
  }
  Streamed->Options = Options;
  Run.Streamed = std::move(Streamed);
  Log(Run, Format(msg::kLoadedOptions, static_cast<int>(Options)));
  Log(Run, Format(msg::kEvaluatedOptions, static_cast<int>(Options)));
  return true;
}

// The bulk path of LoadOptions, for models and files that fit the compact
// table (see TCompactOptions): false, with the model as it was, otherwise.
bool LoadOptionsCompact(TRunContext& Run, const std::string& Name) {
  const int Threads = WorkerCount();
  std::unique_ptr<TCompactOptions> Table =
      TCompactOptions::TryLoadFile(Name, Run.Model, Run.FileFormat.CsvFormat, Threads);
  if (!Table) return false;
  if (!Table->Evaluate(Threads)) {
    DeleteModelOptions(Run.Model);
    return false;
  }
  Run.Fast = std::move(Table);
  Log(Run, Format(msg::kLoadedOptions, Run.Model.OptionCount()));
  Log(Run, Format(msg::kEvaluatedOptions, Run.Model.OptionCount()));
  return true;
}

}  // namespace

void LoadModel(TRunContext& Run) {
  const std::string Name = ExpandedFile(Run, 0);
  Log(Run, Format(msg::kLoadingModel, Name));
  ReadAsGiven(Run, 0, Name, [&](const std::string& Given) { LoadFromFile(Run.Model, Given); });
  Run.FileFormat.SaveFormatDefaults();

  if (Run.State.Verbose) {
    TZolmModelStatistics Stat;
    Run.Model.Statistics(Stat);
    Log(Run, Format(msg::kModelLoaded, Stat.Attributes, Stat.BasicAttributes,
                    Stat.AggregateAttributes, Stat.Scales, Stat.Functions, Stat.Options));
  }
  if (Run.Model.OptionCount() > 0 && !Run.State.KeepOptions && !Run.State.SaveOnly) {
    DeleteModelOptions(Run.Model);
    Log(Run, std::string(msg::kLoadedOptionsDeleted));
  }
  // The model's own settings and the comma-separated format: the words of
  // file 0 are applied only with those of each data file.
  Log(Run, Format(msg::kModelFileFormat, Run.FileFormat.FormatSettingsText()));
}

void LoadOptions(TRunContext& Run) {
  if (Run.State.SaveOnly) return;  // the stored options, as stored: no evaluation
  Run.FileFormat.ApplyFileParams(1);
  const std::string Name = ExpandedFile(Run, 1);
  Log(Run, Format(msg::kLoadingOptions, Name));
  Log(Run, Format(msg::kInputFileFormat, Run.FileFormat.FormatSettingsText()));

  bool Taken = false;
  TZolmOptData Data;
  ReadAsGiven(Run, 1, Name, [&](const std::string& Given) {
    Taken = LoadOptionsStreamed(Run, Given) || LoadOptionsCompact(Run, Given);
    if (Taken) return;
    if (Run.FileFormat.CsvFormat) {
      Data.LoadFromCSVFile(Given, &Run.Model);
    } else {
      Data.LoadFromTabFile(Given, &Run.Model);
    }
  });
  // The bulk path declines files with unknown attributes: only this path has any.
  if (Taken) return;
  WarnUnknownAttributes(Run, Data);
  RefuseOutputOverData(Run, Data);
  Data.SaveToModel(false);
  Log(Run, Format(msg::kLoadedOptions, Run.Model.OptionCount()));
  Run.Model.Evaluation();
  Log(Run, Format(msg::kEvaluatedOptions, Run.Model.OptionCount()));
}

void SaveOutputs(TRunContext& Run) {
  const int First = Run.State.SaveOnly ? 1 : 2;
  for (int Idx = First; Idx < Run.Args.Count(); ++Idx) SaveOutput(Run, Idx);
}

}  // namespace zolm
