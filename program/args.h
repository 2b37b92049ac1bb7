// The command line split into files and their format-parameter words.
//
// `TArgs` keeps two parallel lists: the file arguments in command-line order
// (file 0 is the model file) and, per file, the format-parameter words that
// belong to it: lower case, without the leading "-", separated by one space.
// Words written before a file belong to that file; words after the last file
// join the model file's entry, so they act as defaults for every data file.
// `TArgs` knows no general parameters and validates nothing; `TEvalArgs`
// adds the evaluator's general parameters (which set the flags of the run
// state it refers to) and its validation. Both own their lists.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolm {

struct TRunState;

// Joins parameter text B to A with one space. An empty B raises EZOLmError
// "Empty format setting" when CheckEmpty is set and otherwise gives A.
std::string AddParam(const std::string& A, const std::string& B, bool CheckEmpty);

class TArgs {
 public:
  TArgs() = default;
  virtual ~TArgs() = default;
  TArgs(const TArgs&) = delete;
  TArgs& operator=(const TArgs&) = delete;

  // Rebuilds both lists from the program arguments (without the program
  // name). Fails with EZOLmError on a format parameter that is empty after
  // trimming.
  void Parse(std::span<const std::string> Arguments);

  // Checks the parsed command line; TArgs accepts everything.
  virtual void Validate() {}

  // Prints one line per file: "%2d. %s: %s" (number from 1, file, words).
  void Write(std::ostream& Out) const;

  int Count() const { return static_cast<int>(FFiles.size()); }
  // Entry idx of the files and of the parameter words (0 <= idx < Count,
  // else EListError).
  const std::string& GetFiles(int idx) const;
  const std::string& GetParams(int idx) const;

 protected:
  // Offered every argument that begins with "-"; true when it was handled
  // as a general parameter (and so belongs to no file).
  virtual bool ParseGeneralParam(const std::string& Param);

  std::vector<std::string> FFiles;
  std::vector<std::string> FParams;  // parallel to FFiles
};

// The evaluator's command line: -l/-log/-verbose, -?/-help, -save/-zlm and
// -keep set the flags of the run state (help prints the usage text at once);
// validation requires the model file and, unless saving only, the input
// file, puts the extension word ("tab", "csv") in front of each data file's
// words and checks every word against the format words.
class TEvalArgs : public TArgs {
 public:
  explicit TEvalArgs(TRunState& State) : FState(State) {}

  void Validate() override;

 protected:
  bool ParseGeneralParam(const std::string& Param) override;

 private:
  TRunState& FState;
};

// The lower-case extension of a file name ("tab" for "dir/Out.TAB"): the
// text after the last "." of the last path component; empty without one.
std::string FileExtensionWord(std::string_view FileName);

}  // namespace zolm
