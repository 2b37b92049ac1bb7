#include "program/args.h"

#include <sys/stat.h>

#include <ostream>

#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "program/format_settings.h"
#include "program/zolmeval.h"

namespace zolm {

namespace {

// Lower case of the letters A to Z only; every other byte passes unchanged,
// so a word with other letters reaches the word check as written.
std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

// AddParam in place: a long run of words before one file costs linear time.
void AppendParam(std::string& A, std::string_view B, bool CheckEmpty) {
  if (B.empty()) {
    if (CheckEmpty) EvalError(std::string(msg::kEmptyFormatSetting));
    return;
  }
  if (!A.empty()) A += ' ';
  A += B;
}

}  // namespace

std::string AddParam(const std::string& A, const std::string& B, bool CheckEmpty) {
  std::string r = A;
  AppendParam(r, B, CheckEmpty);
  return r;
}

std::string FileExtensionWord(std::string_view FileName) {
  const std::size_t slash = FileName.rfind('/');
  if (slash != std::string_view::npos) FileName.remove_prefix(slash + 1);
  const std::size_t dot = FileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  return LowerAscii(FileName.substr(dot + 1));
}

// ---- TArgs ----

void TArgs::Parse(std::span<const std::string> Arguments) {
  FFiles.clear();
  FParams.clear();
  std::string pending;
  for (const std::string& arg : Arguments) {
    if (arg.empty()) continue;
    if (arg.front() != '-') {
      FFiles.push_back(arg);
      FParams.push_back(std::move(pending));
      pending.clear();
      continue;
    }
    if (ParseGeneralParam(arg)) continue;
    AppendParam(pending, LowerAscii(TrimView(std::string_view(arg).substr(1))), true);
  }
  // Words after the last file are defaults for every data file, like the
  // words before the model file.
  if (!pending.empty() && !FFiles.empty()) AppendParam(FParams[0], pending, true);
}

bool TArgs::ParseGeneralParam(const std::string& /*Param*/) { return false; }

void TArgs::Write(std::ostream& Out) const {
  for (int i = 0; i < Count(); ++i) {
    Out << Format(msg::kArgumentLine, i + 1, FFiles[i], FParams[i]) << '\n';
  }
}

const std::string& TArgs::GetFiles(int idx) const {
  if (idx < 0 || idx >= Count()) throw EListError(Format(msg::kListIndexOutOfBounds, idx));
  return FFiles[idx];
}

const std::string& TArgs::GetParams(int idx) const {
  if (idx < 0 || idx >= Count()) throw EListError(Format(msg::kListIndexOutOfBounds, idx));
  return FParams[idx];
}

// ---- TEvalArgs ----

bool TEvalArgs::ParseGeneralParam(const std::string& Param) {
  // Compared exactly, with case: "-Verbose" is a (bad) format word.
  if (Param == "-l" || Param == "-log" || Param == "-verbose") {
    FState.Verbose = true;
  } else if (Param == "-?" || Param == "-help") {
    Usage(FState);
  } else if (Param == "-save" || Param == "-zlm") {
    FState.SaveOnly = true;
  } else if (Param == "-keep") {
    FState.KeepOptions = true;
  } else {
    return TArgs::ParseGeneralParam(Param);
  }
  return true;
}

void TEvalArgs::Validate() {
  TArgs::Validate();
  // The missing-file checks come before the word check, so a command line
  // without files reports the model file even when it holds bad words.
  if (Count() < 1) EvalError(std::string(msg::kModelFileRequired));
  if (Count() < 2 && !FState.SaveOnly) EvalError(std::string(msg::kOptionsFileRequired));

  // The extension word goes in front, so that a word given for the file
  // overrides it. The model file never gets one.
  for (int i = 1; i < Count(); ++i) {
    const std::string ext = FileExtensionWord(FFiles[i]);
    if (ext == "tab" || ext == "csv") FParams[i] = AddParam(ext, FParams[i], false);
  }

  // An output that is the model file would replace the model by a table.
  // It counts as the same file when both names reach one regular file (by
  // device and inode, links and all) or when their absolute forms are equal.
  for (int i = FState.SaveOnly ? 1 : 2; i < Count(); ++i) {
    if (IsSameFile(FFiles[0], FFiles[i])) EvalError(Format(msg::kOutputIsModelFile, FFiles[i]));
  }

  for (int i = 0; i < Count(); ++i) {
    std::string_view rest = FParams[i];
    for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
      if (!IsFormatWord(word)) EvalError(Format(msg::kUnknownFormatSetting, word));
    }
  }
}

}  // namespace zolm
