// The format in which the run reads and writes its option data files.
//
// A file's format is five choices: the delimiter format (`CsvFormat`, kept
// here) and the four option-data settings of the model (`OptDataType`,
// `OptDataAll`, `OptTranspose`, `OptLevels`), which are overwritten in place
// in the model's settings object, because the option data table reads them
// from there whenever it reads or writes a file. `TFormatSettings` refers to
// that settings object and to the parsed command line (whose per-file words
// it applies) and owns neither; both must outlive it.
//
// The saved defaults are the four settings as the model file left them
// (`SaveFormatDefaults`, right after loading); the reset words return to
// them. The state is never reset between files: each file applies the model
// file's words and then its own on top of whatever is in force.
#pragma once

#include <string>
#include <string_view>

#include "model/settings.h"

namespace zolm {

class TArgs;

// True for the 33 format words: exactly, with case, no leading "-".
bool IsFormatWord(std::string_view Word);

class TFormatSettings {
 public:
  // Takes the current settings as saved defaults, delimiter format CSV.
  TFormatSettings(const TArgs& Args, TZolmSettings& Settings);

  // Delimiter format: true comma-separated, false tab-delimited.
  bool CsvFormat = true;

  // Copies the four settings into the saved defaults; CsvFormat := true.
  void SaveFormatDefaults();
  // CsvFormat := true and the four settings back to the saved defaults.
  void ResetFormat();

  // Applies one validated format word (an unknown word raises EZOLmError).
  void ApplyWord(std::string_view Word);
  // Applies the words of file Idx, left to right.
  void ApplyParams(int Idx);
  // The model file's words (entry 0), then those of file Idx.
  void ApplyFileParams(int Idx);

  // The state as "-csv -base1 -all -normal -indent".
  std::string FormatSettingsText() const;

  TOptDataType DefOptDataType() const { return FDefOptDataType; }
  bool DefOptDataAll() const { return FDefOptDataAll; }
  bool DefOptTranspose() const { return FDefOptTranspose; }
  bool DefOptLevels() const { return FDefOptLevels; }

 private:
  const TArgs& FArgs;
  TZolmSettings& FSettings;
  TOptDataType FDefOptDataType = odtOne;
  bool FDefOptDataAll = true;
  bool FDefOptTranspose = false;
  bool FDefOptLevels = true;
};

}  // namespace zolm
