// Option data table and its tab-delimited and CSV files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/textfile.h"
#include "model/optvalues.h"
#include "model/settings.h"

namespace zolm {

class TZolmAttribute;
class TZolmModel;

// TZolmOptData is the in-memory form of an option data file: one row per
// attribute and one column per option, the names of both, the model attribute
// each row name stands for (or none), and in every cell the option's value as
// an option value string ("" none, "*" all values, or value characters).
//
// The table refers to a model (attached by the loads) without owning it, nor
// the matched attributes; the model must outlive the table's use. The value
// form, orientation and indentation are read from the attached model's
// settings at every call, so a change of the settings takes effect at once.
//
// Cells are kept row by row in the compact TOptionValues store (one 32-bit
// cell per value). A row may physically end before OptCount: missing cells
// read as empty, so adding an option or an attribute costs nothing per cell
// until a value is stored.
//
// Grid indices run from -1 (the header row and the header column); table
// indices (attribute, option) from 0.
class TZolmOptData {
 public:
  TZolmOptData() = default;
  TZolmOptData(const TZolmOptData&) = delete;
  TZolmOptData& operator=(const TZolmOptData&) = delete;

  // Detaches the model and empties names, matched attributes and values.
  void Clear();

  TZolmModel* Model() const { return FModel; }

  int AttCount() const { return static_cast<int>(FAttNames.size()); }
  int OptCount() const { return static_cast<int>(FOptNames.size()); }
  // Grid size without the header row and column (orientation applied).
  int RowCount() const;
  int ColCount() const;

  // Name of attribute row I; EListError outside the table.
  const std::string& GetAttName(int I) const;
  void SetAttName(int I, std::string_view AName);
  // The matched attribute of row I; null for an unmatched row or an I
  // outside the table.
  TZolmAttribute* GetAtt(int I) const;
  // Name of option column I; EListError outside the table.
  const std::string& GetOptName(int I) const;
  void SetOptName(int I, std::string_view AName);

  // The stored cell, unconverted. ERangeError outside the table.
  std::string GetVal(int IAtt, int IOpt) const;
  void SetVal(int IAtt, int IOpt, std::string_view AVal);

  // The cell as value text in the effective form (base 0, base 1 or value
  // names; "*" for all values; values of a set joined by ";"). Base forms
  // write a value index as a decimal number of any length ("10" for index 9
  // in base 1) and a stored character below "0" as it is.
  std::string GetText(int IAtt, int IOpt) const;
  // Reads a value text into the cell. A text that does not fit the row's
  // scale raises EZolmError "Data read error: [Attribute %d, Option %d]
  // Value "%s"" and leaves the cell unchanged.
  void SetText(int IAtt, int IOpt, std::string_view ATxt);

  // Grid cell (IRow, ICol), header row and column at -1.
  std::string GetGridText(int IRow, int ICol) const;
  void SetGridText(int IRow, int ICol, std::string_view ATxt);

  // Names of rows without a matched attribute, each in double quotes, joined
  // by ";" ("" when all rows are matched).
  std::string UnmatchedAttributes() const;
  // Names of columns not found among the attached model's options (letter
  // case ignored), in the same form; "" without a model.
  std::string UnmatchedOptions() const;

  // Fills the table from the model: rows are all attributes below the root
  // (OptDataAll) or the basic unlinked ones, columns the selected options.
  void LoadFromModel(TZolmModel* AModel);
  // Fills the table from tab-delimited lines. Without a model or lines the
  // table stays empty and unattached.
  void LoadFromStringList(const TextLines& S, TZolmModel* AModel);
  // The same from CSV lines (each turned into a tab-delimited line first).
  void LoadFromCSVStringList(const TextLines& S, TZolmModel* AModel);
  void LoadFromTabFile(const std::string& FN, TZolmModel* AModel);
  void LoadFromCSVFile(const std::string& FN, TZolmModel* AModel);

  // Replaces S by the tab-delimited lines of the grid. In every written form
  // a tab, a line end or a character 0 inside a field becomes a space, so a
  // name can never split a field or a line.
  void SaveToStringList(TextLines& S) const;
  // Replaces S by the CSV lines of the grid: every field in double quotes
  // (an inner double quote doubled), fields joined by commas.
  void SaveToCSVStringList(TextLines& S) const;
  // Hands the lines of the grid, tab-delimited or CSV, one by one to Sink
  // without holding them all (for writers of their own).
  void ForEachLine(bool Csv, const std::function<void(const std::string&)>& Sink) const;
  // Hands the text of the grid, every line ended by CR LF, to Out in pieces
  // of bounded size: not even one line is held whole.
  void WriteGrid(bool Csv, const std::function<void(std::string_view)>& Out) const;
  void SaveToTabFile(const std::string& FN) const;
  void SaveToCSVFile(const std::string& FN) const;

  // Stores the values of basic unlinked matched rows into the attached model
  // (each column updates the model option of the same name, letter case
  // ignored, or adds one; with SaveAll every column adds an option), then
  // evaluates the model. Without an attached model nothing happens.
  void SaveToModel(bool SaveAll) const;

  // One CSV line as a tab-delimited line: scanning from the end, a double
  // quote is dropped and flips the inside-quotes state, a comma outside
  // quotes becomes a tab.
  static std::string CsvLineToTabLine(std::string_view Line);
  // The same in place for the N characters at P; returns the new length.
  static std::size_t CsvLineToTabLineInPlace(char* P, std::size_t N);

  // Most cells a table holds physically by default (1 GiB of cells). A file
  // that would need more (a huge or sparse grid whose padding outgrows the
  // file) is refused with an EZolmError before memory runs out.
  static constexpr std::size_t kMaxCells = std::size_t{1} << 28;
  std::size_t CellLimit() const { return FCellLimit; }
  void SetCellLimit(std::size_t ALimit) { FCellLimit = ALimit; }

 private:
  struct RowScale;
  struct ReadBuffers;
  // How a value text is made safe for a field of a written grid.
  enum TEscape { escNone, escTab, escCsv };

  TOptDataType DataType() const;
  bool Transposed() const;
  bool Levels() const;

  void CheckCell(int IAtt, int IOpt) const;
  // Grid (row, column) to (attribute, option).
  void GridToTable(int IRow, int ICol, int& IAtt, int& IOpt) const;
  TZolmAttribute* MatchAttribute(std::string_view AName) const;
  // Accounts for a store into a cell: false when it would change nothing (an
  // empty value beyond the physical end of the row); EZolmError when the
  // table would outgrow its cell limit.
  bool PrepareStore(int IAtt, int IOpt, bool Empty);
  // Store a cell, growing the row physically when needed.
  void StoreCell(int IAtt, int IOpt, std::string_view AVal);
  void StoreChars(int IAtt, int IOpt, const char32_t* AChars, int N);

  // Conversions with the scale information of the row prepared once.
  RowScale ScaleOf(int IAtt, TOptDataType AType) const;
  static void AppendChar(std::string& Out, char32_t C, TEscape AEsc);
  void AppendText(const RowScale& R, TOptDataType AType, int IAtt, int IOpt, std::string& Out,
                  TEscape AEsc) const;
  void ReadText(const RowScale& R, TOptDataType AType, int IAtt, int IOpt, std::string_view ATxt,
                ReadBuffers& Buf);
  void SetAttRowName(int IAtt, std::string_view ATxt);

  // Private table growth.
  void InitValues();
  void AddAtt(std::string_view AName);
  void AddOpt(std::string_view AName);
  void AddRow(std::string_view AName);
  void AddCol(std::string_view AName);

  // Fills the table from tab-delimited lines handed out by Next(line), which
  // returns false after the last one; ALines is about their number and
  // ABytes their size (both 0 when unknown).
  template <class NextLine>
  void LoadLines(TZolmModel* AModel, NextLine&& Next, std::size_t ALines, std::size_t ABytes);
  // Sizes the rows for ALines lines of ABytes once the header line is read.
  void ReserveRows(std::size_t ALines, std::size_t ABytes);
  void LoadFromFile(const std::string& FN, TZolmModel* AModel, bool Csv);

  // Writes the grid through Sink(text, line end): each line whole, or in
  // pieces of about FlushAt bytes, the last one with line end true.
  template <class Sink>
  void EmitGrid(bool Csv, std::size_t FlushAt, Sink&& Out) const;

  TZolmModel* FModel = nullptr;
  std::vector<std::string> FAttNames;
  std::vector<TZolmAttribute*> FAttributes;
  std::vector<std::string> FOptNames;
  std::vector<TOptionValues> FValues;  // FValues[attribute][option]
  std::size_t FCells = 0;              // physical cells over all rows
  std::size_t FCellLimit = kMaxCells;
  std::size_t FReserve = 0;  // capacity for each new row of a load
};

}  // namespace zolm
