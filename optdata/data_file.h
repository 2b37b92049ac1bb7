// Data files of options as people write them: one row per option with a header of attribute
// names, or the model's own layout with attributes as rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolm {
class TZolmAttribute;
class TZolmModel;

// Where the options are: one per row (attribute names in the header row) or one per column
// (attribute names in the first column, as the model's settings and ZOLmEval write them).
enum class TDataLayout { dlAuto, dlRows, dlColumns };

// How cells name values: by value name, or by value number counted from 1.
enum class TValueForm { vfNames, vfNumbers };

// How a data file is to be read.
struct TDataReadOptions {
  TDataLayout Layout = TDataLayout::dlAuto;
  char Delimiter = 0;  // ',' or '\t'; 0: DelimiterOf the file name
  TValueForm Values = TValueForm::vfNames;
  int FirstNumber = 1;            // the number of a scale's first value (vfNumbers): 1 or 0
  bool IgnoreUnknown = false;     // a name that is no attribute: a warning, not an error
  bool MissingUndefined = false;  // a basic attribute without data: undefined, not an error
  // Slots for the columns of every attribute, not only the basic ones: the file read back as
  // it is, not for evaluation.
  bool AllAttributes = false;
};

// The value of one cell: a set of value indices of the attribute's scale (bit k of Bits[k /
// 64]); the empty set is the undefined value ("*" or an empty cell).
struct TCellValue {
  std::uint64_t Bits[4] = {0, 0, 0, 0};
  bool Empty() const { return (Bits[0] | Bits[1] | Bits[2] | Bits[3]) == 0; }
  void Add(int K) { Bits[K >> 6] |= std::uint64_t{1} << (K & 63); }
  bool Has(int K) const { return (Bits[K >> 6] >> (K & 63)) & 1u; }
};

// Receives the cells of a data file. Slot numbers index TDataFile::Slots(). Cells may arrive
// from several threads at once, never two for one (option, slot) pair.
class TCellSink {
 public:
  virtual ~TCellSink() = default;
  virtual void Cell(std::size_t AOption, int ASlot, const TCellValue& AValue) = 0;
};

// TDataFile reads a data file of options for a model. The constructor reads the text (UTF-8,
// or as every text file, see foundation/textfile.h), cuts it into fields (comma-separated or
// tab-delimited; a field in double quotes may hold the delimiter, a doubled quote stands for
// one), finds the layout, matches the names of the header to attributes (indentation ". "
// and surrounding blanks are dropped; a path "\Top\Child" names one attribute) and checks
// that every basic attribute has data. `ReadCells` then checks every cell and hands its value
// to a sink.
//
// Cells hold value names (or value numbers): one value, a set "a;b", or "*" or nothing for
// the undefined value. A name is matched exactly, else with letter case ignored. Every
// mistake stops the reading with an EZolmError of one line that names the file, the line,
// the column, the attribute, the text and what was expected.
//
// Entirely empty lines are skipped. Columns of aggregate attributes are checked but not
// kept (their values are evaluated). The model must outlive the object; its tree must not
// change meanwhile.
class TDataFile {
 public:
  // Reads FN (shown as given in messages). Warnings (ignored names) are appended to
  // AWarnings.
  TDataFile(const TZolmModel& AModel, const std::string& FN, const TDataReadOptions& AOptions,
            std::vector<std::string>& AWarnings);
  ~TDataFile();
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  // The layout found (never dlAuto).
  TDataLayout Layout() const;
  std::size_t OptionCount() const;
  const std::vector<std::string>& OptionNames() const;
  // The basic attributes that take the values of the file, one per slot (every attribute
  // the file names, with AllAttributes).
  const std::vector<TZolmAttribute*>& Slots() const;

  // Checks every cell and hands the cells of the slots to ASink, on up to Threads threads
  // (1: in file order on the calling thread). Cells the file leaves out (a short line, a
  // missing attribute) are not handed out. The first mistake in file order is raised.
  void ReadCells(TCellSink& ASink, int Threads) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// The delimiter FN's extension tells: ',' for .csv (any letter case), else '\t'.
char DelimiterOf(const std::string& FN);

// Replaces the options of AModel by those of AData (read for that model) and evaluates them:
// the general path, for any model. Basic attributes without data are undefined.
void StoreOptions(TZolmModel& AModel, const TDataFile& AData);

// Reads the data file FN and stores its options in AModel (StoreOptions), for the commands
// that show options of a file (chart, whatif, render). Warnings are appended to AWarnings.
void LoadDataFileOptions(TZolmModel& AModel, const std::string& FN,
                         const TDataReadOptions& AOptions, std::vector<std::string>& AWarnings);

}  // namespace zolm
