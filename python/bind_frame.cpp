// _Model: data frame columns evaluated in bulk and option data files written and read.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/model.h"
#include "model/object.h"
#include "python/bindings.h"
#include "python/frame_eval.h"
#include "python/value_text.h"

namespace zolm::python {

namespace {

// Sets the option data settings of a model for one call and restores them.
class TSettingsScope {
 public:
  // Snapshots the four option data settings; the destructor writes them back, so overrides made by
  // Apply last only for the call, even when the write throws.
  explicit TSettingsScope(TZolmModel& M) : FSettings(M.Settings()) {
    FType = FSettings.OptDataType();
    FAll = FSettings.OptDataAll();
    FTranspose = FSettings.OptTranspose();
    FLevels = FSettings.OptLevels();
  }
  ~TSettingsScope() {
    FSettings.SetOptDataType(FType);
    FSettings.SetOptDataAll(FAll);
    FSettings.SetOptTranspose(FTranspose);
    FSettings.SetOptLevels(FLevels);
  }
  TSettingsScope(const TSettingsScope&) = delete;
  TSettingsScope& operator=(const TSettingsScope&) = delete;

  // Each given (not None) setting overrides the model's for the call.
  void Apply(const py::object& Form, const py::object& All, const py::object& Transpose,
             const py::object& Levels) {
    // Only arguments that are not None are applied; an argument of the wrong Python type makes its
    // cast throw before that setting changes.
    if (!Form.is_none()) FSettings.SetOptDataType(ValueFormFromName(Form.cast<std::string>()));
    if (!All.is_none()) FSettings.SetOptDataAll(All.cast<bool>());
    if (!Transpose.is_none()) FSettings.SetOptTranspose(Transpose.cast<bool>());
    if (!Levels.is_none()) FSettings.SetOptLevels(Levels.cast<bool>());
  }

 private:
  TZolmSettings& FSettings;
  TOptDataType FType;
  bool FAll, FTranspose, FLevels;
};

// Any other name, an empty one included, throws EZolmError naming it.
TResultForm ResultFormFromName(const std::string& AName) {
  if (AName == "text") return TResultForm::rfText;
  if (AName == "base0") return TResultForm::rfBase0;
  if (AName == "base1") return TResultForm::rfBase1;
  if (AName == "set") return TResultForm::rfSet;
  throw EZolmError(Format(msg::kPyUnknownResultForm, AName));
}

// Each column is a (name, values array, categories) tuple; the shape and type of the values are
// checked later, when the column is read.
TFrameInput MakeInput(const py::list& Columns, std::size_t Rows, const py::object& Labels,
                      const py::tuple& Missing, const std::string& Form, bool IgnoreUnknown) {
  TFrameInput in;
  in.Rows = Rows;
  in.Labels = Labels;
  in.Missing = Missing;
  in.Form = ValueFormFromName(Form);
  in.IgnoreUnknown = IgnoreUnknown;
  // Column names seen so far; insert() reports false on a repeat, e.g. two columns named "price".
  std::unordered_set<std::string> names;
  for (const py::handle c : Columns) {
    const auto t = c.cast<py::tuple>();
    in.Columns.push_back({t[0].cast<std::string>(), t[1].cast<py::array>(), t[2]});
    // Two columns for one attribute would leave it to chance which one counts.
    if (!names.insert(in.Columns.back().Name).second) {
      throw EZolmError(Format(msg::kPyDuplicateColumn, in.Columns.back().Name));
    }
  }
  return in;
}

// (names, cells) with cells a two-dimensional object array (a row per
// column) or a list of (codes, categories) per column.
py::tuple ResultTuple(TFrameResult&& R) {
  // A set Cells field means the result is an object array; otherwise each categorical column is
  // packed as (codes, categories).
  if (!R.Cells.is_none()) return py::make_tuple(R.Names, R.Cells);
  py::list cols;
  for (auto& [codes, cats] : R.Categorical) cols.append(py::make_tuple(codes, cats));
  return py::make_tuple(R.Names, cols);
}

}  // namespace

void RegisterFrame(py::module_& m) {
  // Takes the _Model class that RegisterModel created, so RegisterModel must run first; the
  // methods below are added to that same class.
  py::class_<TModelHandle, TModelPtr> cls = m.attr("_Model");
  cls.def(
         "_evaluate",
         [](const TModelPtr& h, const py::list& columns, std::size_t rows, const py::object& labels,
            const py::tuple& missing, const std::string& form, const std::string& result,
            bool basic, bool ignoreUnknown, bool categorical, int threads) {
           // Columns are unpacked and checked before the model lock is taken, so a malformed
           // argument fails without waiting for the lock.
           TFrameInput in = MakeInput(columns, rows, labels, missing, form, ignoreUnknown);
           in.Threads = threads;
           const TResultForm rf = ResultFormFromName(result);
           // The lock is held through the whole evaluation, which reads the model's tree and
           // settings.
           TModelLock lock(*h);
           return ResultTuple(EvaluateFrame(h->Model(), in, rf, basic, categorical));
         })
      .def("_write_options",
           [](const TModelPtr& h, const std::string& path, const py::list& columns,
              std::size_t rows, const py::object& labels, const py::tuple& missing,
              const std::string& form, bool ignoreUnknown, bool csv, bool evaluate,
              const py::object& outForm, const py::object& all, const py::object& transpose,
              const py::object& levels, int threads) {
             TFrameInput in = MakeInput(columns, rows, labels, missing, form, ignoreUnknown);
             in.Threads = threads;
             TModelLock lock(*h);
             // The path is checked before the settings change, so if the check throws, the model
             // is left as it was.
             RefuseModelFile(*h, path);
             // Declared after the lock, so it is destroyed first: the settings are restored while
             // the lock is still held.
             TSettingsScope settings(h->Model());
             settings.Apply(outForm, all, transpose, levels);
             WriteFrame(h->Model(), in, path, csv, evaluate);
           })
      .def("_read_options", [](const TModelPtr& h, const std::string& path, const py::object& csv,
                               const std::string& layout, const py::object& form,
                               bool ignoreUnknown, bool missingUndefined, const std::string& result,
                               bool categorical) {
        const TResultForm rf = ResultFormFromName(result);
        TDataReadOptions options;
        // None keeps the default delimiter; True selects a comma and False a tab.
        if (!csv.is_none()) options.Delimiter = csv.cast<bool>() ? ',' : '\t';
        // Any layout other than "rows" or "columns", an empty string included, selects automatic
        // detection.
        options.Layout = layout == "rows"      ? TDataLayout::dlRows
                         : layout == "columns" ? TDataLayout::dlColumns
                                               : TDataLayout::dlAuto;
        TModelLock lock(*h);
        // Taken under the lock because a None form falls back to the model's stored option data
        // type.
        const TOptDataType type = form.is_none() ? h->Model().Settings().OptDataType()
                                                 : ValueFormFromName(form.cast<std::string>());
        // Numeric forms read cells as numbers; the first number is 1 for odtOne and 0 otherwise,
        // e.g. "base1" reads 1 as the first value.
        if (type != odtText) {
          options.Values = TValueForm::vfNumbers;
          options.FirstNumber = type == odtOne ? 1 : 0;
        }
        options.IgnoreUnknown = ignoreUnknown;
        options.MissingUndefined = missingUndefined;
        // ReadDataFile fills names and warnings, which are returned with the columns as (names,
        // columns, warnings).
        std::vector<std::string> names;
        std::vector<std::string> warnings;
        py::tuple cols =
            ResultTuple(ReadDataFile(h->Model(), path, options, rf, categorical, names, warnings));
        return py::make_tuple(names, cols, warnings);
      });
}

}  // namespace zolm::python
