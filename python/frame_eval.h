// Data frame columns in and out of a model, in bulk.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/settings.h"
#include "optdata/data_file.h"

namespace zolm {

class TZolmModel;

namespace python {

namespace py = pybind11;

// One column of option values: a one-dimensional array with a cell per
// option (objects, integers or floats), or integer codes (-1 missing) into
// Categories, the column's distinct cells.
struct TInputColumn {
  std::string Name;
  py::array Values;
  py::object Categories;  // None unless Values are codes
};

// The form of the result cells: value texts (names, base-0 or base-1
// numbers, as the option data files write them) or frozensets of value
// names.
enum class TResultForm { rfText, rfBase0, rfBase1, rfSet };

// What goes into a model: the columns, the number of options, the frame's
// index (its labels name options in messages), the extra objects that read
// as undefined besides None and NaN (pandas' NA and NaT), how the cells are
// read, and the number of threads to work on.
struct TFrameInput {
  std::vector<TInputColumn> Columns;
  std::size_t Rows = 0;
  py::object Labels;
  py::tuple Missing;
  TOptDataType Form = odtText;
  bool IgnoreUnknown = false;
  int Threads = 0;  // 0: as many as WorkerCount gives
};

// The result columns of a call: their names, and either one two-dimensional
// object array with a row per column (Cells[column, option], the layout of a
// pandas block, so a data frame takes it without a copy) or, for
// categorical columns, per column a code per option into its distinct cells.
struct TFrameResult {
  std::vector<std::string> Names;
  py::object Cells;  // None for categorical columns
  std::vector<std::pair<py::array, py::list>> Categorical;
};

// Evaluates the options of In with the model: the columns become the values
// of the basic attributes they name (columns naming aggregate or linked
// attributes are skipped, as in option data files; a column naming no
// attribute is an error unless IgnoreUnknown), basic attributes without a
// column are undefined, and every option is evaluated. Returns a column per
// attribute below the root in pre-order (only the basic unlinked ones with
// BasicOnly). The option values stored in the model are set aside for the
// call and restored, also on failure. Holds the GIL except while evaluating.
TFrameResult EvaluateFrame(TZolmModel& AModel, const TFrameInput& In, TResultForm AResult,
                           bool BasicOnly, bool Categorical);

// Writes the options of In to an option data file as ZOLmEval writes its
// outputs, with the model's option data settings (the caller sets them):
// the option names are the labels, the values those of the columns,
// evaluated first when Evaluate. The model's own options are restored.
// Evaluated options of a model the one-byte table supports are written from
// that table (the bytes the general option table would write), a byte per
// cell instead of a value store per attribute.
void WriteFrame(TZolmModel& AModel, const TFrameInput& In, const std::string& FN, bool Csv,
                bool Evaluate);

// Reads a data file of options as `zolm evaluate` does (optdata/data_file.h: the layout
// recognised or as AOptions says, every mistake one line naming file, line and column) and
// returns its option names and a column per attribute the file names (every attribute, not
// only the basic ones: AOptions.AllAttributes is set), cells in AResult form. Warnings (names
// ignored) are appended to AWarnings.
TFrameResult ReadDataFile(const TZolmModel& AModel, const std::string& FN,
                          TDataReadOptions AOptions, TResultForm AResult, bool Categorical,
                          std::vector<std::string>& OptNames, std::vector<std::string>& AWarnings);

}  // namespace python
}  // namespace zolm
