// The bulk path of an evaluation run: read, evaluate and write a large
// option file with a cell of one byte and both cores.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bulk_memory.h"
#include "model/settings.h"

namespace zolm {

class TZolmAttribute;
class TZolmModel;

// TCompactOptions holds the values of every attribute of a model for a
// block of options, one byte per cell: bit k stands for value k of the
// attribute's scale, and 0 for an undefined value ("" or "*", which read,
// evaluate and write alike). That fits every value set of a scale of up to
// eight values, so it serves the models whose scales all have at most eight
// values and whose attributes are not linked (`Supports`).
//
// A table is filled either from an option data file (`TryLoadFile`, which
// also adds the file's options to the model) or, for a caller of its own,
// by `SetCell`. `Evaluate` computes the aggregate attributes bottom-up, by
// blocks of options on several threads; `WriteTable` writes the table in
// the model's current option-data settings, exactly as the general option
// table would, producing and handing out the text piece by piece.
//
// Anything the compact form cannot hold exactly (a value set written out of
// order or with a value twice, a rule value beyond its scale, duplicate
// option names, a ragged grid, an encoding other than plain UTF-8) makes
// `TryLoadFile` or `Evaluate` give up with false, leaving the model's option
// list as it found it, so that the caller can take the general path, which
// gives the same result for every input.
//
// The table refers to the model without owning it; the model's attributes,
// scales and functions must not change while the table is used.
class TCompactOptions {
 public:
  // Whether the model's attributes fit the compact form: every attribute
  // has a discrete scale of 1..8 values and a name of its own (so nothing
  // is linked), no attribute holds a link, every aggregate attribute has a
  // function that can be evaluated with its inputs. The model is not
  // changed.
  static bool Supports(const TZolmModel& AModel);

  // A table of AOptions options, every cell undefined. Supports(AModel)
  // must hold.
  TCompactOptions(TZolmModel& AModel, std::size_t AOptions);
  ~TCompactOptions();
  TCompactOptions(const TCompactOptions&) = delete;
  TCompactOptions& operator=(const TCompactOptions&) = delete;

  // Reads the option data file FN (tab-delimited, or CSV) with the model's
  // settings into a new table and appends its options to the model (which
  // must have none). Null when the file or model does not fit, or a row
  // (transposed: a column) names no attribute of the model (the model
  // then is unchanged). A value that does not fit its scale raises the
  // general reader's "Data read error", for the first such cell of the file.
  static std::unique_ptr<TCompactOptions> TryLoadFile(const std::string& FN, TZolmModel& AModel,
                                                      bool Csv, int Threads);

  std::size_t OptionCount() const { return FOptions; }
  // Column of an attribute in the table; -1 for an attribute of another
  // model.
  int Column(const TZolmAttribute* AAtt) const;
  // A cell as value set bits (0: undefined).
  std::uint8_t Cell(std::size_t AOpt, int ACol) const {
    return FCells.Data()[AOpt * FCols + static_cast<std::size_t>(ACol)];
  }
  void SetCell(std::size_t AOpt, int ACol, std::uint8_t AValue) {
    FCells.Data()[AOpt * FCols + static_cast<std::size_t>(ACol)] = AValue;
  }

  // Evaluates every aggregate attribute for options [AFrom, ATo) from the
  // basic attributes' cells. False when a result does not fit a cell. An
  // evaluation error is raised for the first attribute (in evaluation
  // order) and, within it, the first option that fails.
  bool EvaluateBlock(std::size_t AFrom, std::size_t ATo);
  // The same for every option, in blocks on Threads threads.
  bool Evaluate(int Threads);

  // The cells of some table columns (Columns) over options [0, Rows): per
  // column, each cell that occurs, in order of its first option, and how
  // many options hold each cell. On Threads threads.
  struct TColumnCells {
    std::vector<std::uint8_t> Cells;
    std::array<std::size_t, 256> Count{};
  };
  std::vector<TColumnCells> CellsOfColumns(const std::vector<int>& Columns, std::size_t Rows,
                                           int Threads) const;

  // One output of StreamFile: options as rows, in these settings, the text
  // handed to Out in pieces in order.
  struct TStreamOutput {
    bool Csv = false;
    TOptDataType Type = odtOne;
    bool Levels = false;
    bool All = true;
    std::function<void(std::string_view)> Out;
  };
  enum class TStreamResult { Done, Declined };

  // TryLoadFile, Evaluate and WriteTable in one go over the option data
  // file FN, for an input with options as rows (the model's settings) and
  // outputs with options as rows: the file is read, evaluated and written
  // in chunks of lines, so memory does not grow with the options; the
  // model gets no options. Options is set to their number.
  //
  // Done: every output's whole text has gone to its Out. Declined: the bulk
  // path would have declined, or might have, or the input is not read this
  // way; the outputs' texts so far are to be dropped and the file taken
  // again from the start by TryLoadFile or the general path, which give the
  // exact result. A data or evaluation error is raised as Evaluate and
  // TryLoadFile raise it, for the same cell, after the whole file has been
  // read. Names need only be unique: a filter of their hashes finds the
  // candidate duplicates, which further passes over the file settle by
  // name. ChunkLines (0: about 16 MB of text) sets the lines per chunk, for
  // tests.
  static TStreamResult StreamFile(const std::string& FN, TZolmModel& AModel, bool Csv, int Threads,
                                  const std::vector<TStreamOutput>& Outs, std::size_t& Options,
                                  std::size_t ChunkLines = 0);

  // Writes the table in the model's current option-data settings (value
  // form, orientation, indentation, all or basic attributes, the selected
  // options), tab-delimited or CSV, every line ended by CR LF, handing the
  // text to Out in pieces in order.
  void WriteTable(bool Csv, int Threads, const std::function<void(std::string_view)>& Out) const;

 private:
  struct Aggregate;
  struct BlockResult;
  struct Memos;
  struct FileLoad;

  // Keep: results of earlier ranges to use again (the results depend only
  // on the inputs); null for a memo of this range only.
  void EvaluateRange(std::size_t AFrom, std::size_t ATo, BlockResult& R, Memos* Keep = nullptr);

  TZolmModel& FModel;
  std::vector<TZolmAttribute*> FAtts;  // column -> attribute
  std::vector<Aggregate> FAggregates;  // in evaluation order
  std::size_t FOptions = 0;
  std::size_t FCols = 0;
  TBulkBuffer FCells;
};

// Writes a text made of Blocks blocks in order: Format(k, S) sets S to the
// text of block k, on Threads threads, a round of one block per thread at a
// time; the blocks of a round go to Out (from the calling thread, an empty
// block not at all) while the next round is formatted. Format must not
// throw; an exception from Out is raised once the round being formatted is
// done, and no further block goes out.
void WriteBlocksInOrder(std::size_t Blocks, int Threads,
                        const std::function<void(std::size_t, std::string&)>& Format,
                        const std::function<void(std::string_view)>& Out);

}  // namespace zolm
