/*
 * Gives each of the 33 format words its effect on the run's file format: the delimiter flag kept
 * here and four option-data settings written directly into the model's settings. One table serves
 * both validation (IsFormatWord) and application (ApplyWord), each looking a word up by exact
 * linear scan. Defaults are taken from the settings when the object is built, and reset words
 * restore them. Words of the model file's entry and then the file's own are applied over whatever
 * state is in force, and FormatSettingsText renders the current state.
 */
#include "program/format_settings.h"

#include <array>
#include <optional>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "program/args.h"
#include "program/zolmeval.h"

namespace zolm {

namespace {

// Several words share one action (four spellings give NoIndent); each Default action restores one
// saved setting, while Reset restores all four and CSV.
enum class TFormatAction {
  Tab,
  Csv,
  Reset,
  DefaultValues,
  Base0,
  Base1,
  Text,
  DefaultAll,
  All,
  Basic,
  DefaultIndent,
  Indent,
  NoIndent,
  DefaultOrientation,
  Normal,
  Transpose,
};

struct TFormatWord {
  std::string_view Word;
  TFormatAction Action;
};

// The one table of format words: validation accepts exactly these, and
// applying a word looks its effect up here.
constexpr std::array<TFormatWord, 33> kFormatWords{{
    {"tab", TFormatAction::Tab},
    {"csv", TFormatAction::Csv},
    {"r", TFormatAction::Reset},
    {"reset", TFormatAction::Reset},
    {"v", TFormatAction::DefaultValues},
    {"rv", TFormatAction::DefaultValues},
    {"v0", TFormatAction::Base0},
    {"base0", TFormatAction::Base0},
    {"v1", TFormatAction::Base1},
    {"base1", TFormatAction::Base1},
    {"vt", TFormatAction::Text},
    {"text", TFormatAction::Text},
    {"a", TFormatAction::DefaultAll},
    {"ra", TFormatAction::DefaultAll},
    {"aa", TFormatAction::All},
    {"all", TFormatAction::All},
    {"ab", TFormatAction::Basic},
    {"basic", TFormatAction::Basic},
    {"i", TFormatAction::DefaultIndent},
    {"ri", TFormatAction::DefaultIndent},
    {"ii", TFormatAction::Indent},
    {"i+", TFormatAction::Indent},
    {"indent", TFormatAction::Indent},
    {"in", TFormatAction::NoIndent},
    {"i-", TFormatAction::NoIndent},
    {"noindent", TFormatAction::NoIndent},
    {"no_indent", TFormatAction::NoIndent},
    {"o", TFormatAction::DefaultOrientation},
    {"ro", TFormatAction::DefaultOrientation},
    {"on", TFormatAction::Normal},
    {"normal", TFormatAction::Normal},
    {"ot", TFormatAction::Transpose},
    {"transpose", TFormatAction::Transpose},
}};

// Exact, case-sensitive comparison; the 33 words are distinct, so table order does not change the
// result, and an empty word finds nothing.
std::optional<TFormatAction> FindFormatWord(std::string_view Word) {
  for (const TFormatWord& w : kFormatWords) {
    if (w.Word == Word) return w.Action;
  }
  return std::nullopt;
}

// Every word returned here, like the other words FormatSettingsText prints, is also a word in the
// table.
std::string_view ValueFormWord(TOptDataType Type) {
  switch (Type) {
    case odtZero:
      return "base0";
    case odtOne:
      return "base1";
    case odtText:
      return "text";
  }
  // A value outside the enumeration (a damaged settings object) still
  // renders as something readable rather than as nothing.
  return "base1";
}

}  // namespace

// Case counts here, so "TAB" fails; Parse lowers A to Z before words reach this check.
bool IsFormatWord(std::string_view Word) { return FindFormatWord(Word).has_value(); }

TFormatSettings::TFormatSettings(const TArgs& Args, TZolmSettings& Settings)
    : FArgs(Args), FSettings(Settings) {
  // Overwrites the in-class default values with the settings as they stand now.
  SaveFormatDefaults();
}

void TFormatSettings::SaveFormatDefaults() {
  FDefOptDataType = FSettings.OptDataType();
  FDefOptDataAll = FSettings.OptDataAll();
  FDefOptTranspose = FSettings.OptTranspose();
  FDefOptLevels = FSettings.OptLevels();
  // CsvFormat is reset here too, so saving the defaults again also returns to CSV.
  CsvFormat = true;
}

// Leaves the saved defaults untouched, so later reset words restore the same values.
void TFormatSettings::ResetFormat() {
  CsvFormat = true;
  FSettings.SetOptDataType(FDefOptDataType);
  FSettings.SetOptDataAll(FDefOptDataAll);
  FSettings.SetOptTranspose(FDefOptTranspose);
  FSettings.SetOptLevels(FDefOptLevels);
}

void TFormatSettings::ApplyWord(std::string_view Word) {
  const std::optional<TFormatAction> action = FindFormatWord(Word);
  // An unknown word raises before the switch, so only a found action is dereferenced.
  if (!action) EvalError(Format(msg::kUnknownFormatSetting, Word));
  switch (*action) {
    case TFormatAction::Tab:
      CsvFormat = false;
      break;
    case TFormatAction::Csv:
      CsvFormat = true;
      break;
    case TFormatAction::Reset:
      ResetFormat();
      break;
    // Each Default action restores only its own setting; "a" after "basic" brings back the saved
    // OptDataAll and leaves the other settings as they are.
    case TFormatAction::DefaultValues:
      FSettings.SetOptDataType(FDefOptDataType);
      break;
    case TFormatAction::Base0:
      FSettings.SetOptDataType(odtZero);
      break;
    case TFormatAction::Base1:
      FSettings.SetOptDataType(odtOne);
      break;
    case TFormatAction::Text:
      FSettings.SetOptDataType(odtText);
      break;
    case TFormatAction::DefaultAll:
      FSettings.SetOptDataAll(FDefOptDataAll);
      break;
    case TFormatAction::All:
      FSettings.SetOptDataAll(true);
      break;
    case TFormatAction::Basic:
      FSettings.SetOptDataAll(false);
      break;
    case TFormatAction::DefaultIndent:
      FSettings.SetOptLevels(FDefOptLevels);
      break;
    case TFormatAction::Indent:
      FSettings.SetOptLevels(true);
      break;
    case TFormatAction::NoIndent:
      FSettings.SetOptLevels(false);
      break;
    case TFormatAction::DefaultOrientation:
      FSettings.SetOptTranspose(FDefOptTranspose);
      break;
    case TFormatAction::Normal:
      FSettings.SetOptTranspose(false);
      break;
    case TFormatAction::Transpose:
      FSettings.SetOptTranspose(true);
      break;
  }
}

// Words apply left to right, so a later word wins: "tab csv" leaves CsvFormat true. NextWord
// returns an empty view at the end, which ends the loop, and a bad Idx raises from GetParams.
void TFormatSettings::ApplyParams(int Idx) {
  std::string_view rest = FArgs.GetParams(Idx);
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    ApplyWord(word);
  }
}

// Every action sets an absolute value, so with Idx 0 applying entry 0 twice ends as once. With
// model words "tab ot" and file words "csv", the file is read as transposed CSV.
void TFormatSettings::ApplyFileParams(int Idx) {
  ApplyParams(0);
  ApplyParams(Idx);
}

// Reads the four settings live from the model's settings, not the saved defaults, so it shows the
// state after the applied words.
std::string TFormatSettings::FormatSettingsText() const {
  return Format(msg::kFormatSettingsText, CsvFormat ? "csv" : "tab",
                ValueFormWord(FSettings.OptDataType()), FSettings.OptDataAll() ? "all" : "basic",
                FSettings.OptTranspose() ? "transpose" : "normal",
                FSettings.OptLevels() ? "indent" : "noindent");
}

}  // namespace zolm
