// The extension module zolm._zolm: models, their attribute trees, scales and
// functions, and the bulk evaluation of data frame columns. The pure-Python
// package zolm builds the pandas and Dask interface on top of it.
//
// A Python Model owns one TZolmModel. Attributes, scales and functions are
// views that keep their model alive. Calls that change option values take
// the model's lock, so one model can be used from several threads; the lock
// is always taken with the GIL released, so that a thread evaluating without
// the GIL can never wait for one that holds the GIL and waits for the lock.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "modelfiles/kel.h"
#include "python/frame_eval.h"
#include "python/model_io.h"
#include "python/value_text.h"
#include "xml/xml_error.h"

namespace py = pybind11;

namespace zolm::python {

namespace {

struct TModelHandle {
  std::unique_ptr<TZolmModel> Model = std::make_unique<TZolmModel>();
  std::mutex Lock;
  std::vector<std::string> Warnings;  // of the last load
  std::string FileName;  // the model file loaded (absolute); empty for a model from bytes
};

// A writer's output must not be the model file the model came from: writing it would replace
// the model (by option data, or by the model in another form).
void RefuseModelFile(const TModelHandle& H, const std::string& Path) {
  if (!H.FileName.empty() && IsSameFile(Path, H.FileName)) {
    throw EFileError(Format(msg::kPyOutputIsModelFile, Path));
  }
}
using TModelPtr = std::shared_ptr<TModelHandle>;

// The model's lock, taken without the GIL (see the file comment).
class TModelLock {
 public:
  explicit TModelLock(TModelHandle& H) {
    py::gil_scoped_release nogil;
    FLock = std::unique_lock<std::mutex>(H.Lock);
  }

 private:
  std::unique_lock<std::mutex> FLock;
};

// Sets the option data settings of a model for one call and restores them.
class TSettingsScope {
 public:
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

// A view of one attribute; keeps the model alive.
struct TAttRef {
  TModelPtr M;
  TZolmAttribute* A;
};

TResultForm ResultFormFromName(const std::string& AName) {
  if (AName == "text") return TResultForm::rfText;
  if (AName == "base0") return TResultForm::rfBase0;
  if (AName == "base1") return TResultForm::rfBase1;
  if (AName == "set") return TResultForm::rfSet;
  throw EZolmError(Format(msg::kPyUnknownResultForm, AName));
}

std::string OrderName(TZolmOrder O) {
  return O == ordAscending ? "ascending" : O == ordDescending ? "descending" : "none";
}

TFrameInput MakeInput(const py::list& Columns, std::size_t Rows, const py::object& Labels,
                      const py::tuple& Missing, const std::string& Form, bool IgnoreUnknown) {
  TFrameInput in;
  in.Rows = Rows;
  in.Labels = Labels;
  in.Missing = Missing;
  in.Form = ValueFormFromName(Form);
  in.IgnoreUnknown = IgnoreUnknown;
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
  if (!R.Cells.is_none()) return py::make_tuple(R.Names, R.Cells);
  py::list cols;
  for (auto& [codes, cats] : R.Categorical) cols.append(py::make_tuple(codes, cats));
  return py::make_tuple(R.Names, cols);
}

std::vector<TAttRef> Collect(const TModelPtr& M, bool BasicOnly) {
  std::vector<TAttRef> out;
  M->Model->ForEachAttribute([&](TZolmAttribute* a, int) {
    if (!BasicOnly || (a->IsBasic() && a->Link() == nullptr)) out.push_back({M, a});
  });
  return out;
}

std::vector<std::string> ValueNames(const TZolmAttribute* A) {
  std::vector<std::string> out;
  if (const TZolmDiscreteScale* d = A->DiscreteScale()) {
    for (int k = 0; k < d->Count(); ++k) out.push_back(d->GetNames(k));
  }
  return out;
}

// Names of the values of a scale that are bad (or good) by its thresholds.
std::vector<std::string> Category(const TZolmAttribute* A, bool Good) {
  std::vector<std::string> out;
  const TZolmDiscreteScale* d = A->DiscreteScale();
  if (d == nullptr) return out;
  for (int k = 0; k < d->Count(); ++k) {
    if (Good ? d->IsGood(static_cast<double>(k)) : d->IsBad(static_cast<double>(k))) {
      out.push_back(d->GetNames(k));
    }
  }
  return out;
}

void RegisterErrors(py::module_& m) {
  static py::exception<Exception> error(m, "Error", PyExc_Exception);
  // Each unit's error class; FileError is also an OSError.
  static py::exception<EZolmError> model(m, "ModelError", error.ptr());
  static py::exception<EXmlError> xml(m, "XmlError", error.ptr());
  static py::exception<EKelError> kel(m, "KelError", error.ptr());
  static py::exception<EListError> list(m, "ListError", error.ptr());
  static py::exception<EConvertError> convert(m, "ConvertError", error.ptr());
  static py::exception<ERangeError> range(m, "RangeError", error.ptr());
  py::dict body;
  body["__module__"] = "zolm";
  body["__doc__"] = "A file that cannot be opened, read or created.";
  static py::handle file =
      py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))("FileError", py::make_tuple(error, py::handle(PyExc_OSError)), body)
          .release();
  m.attr("FileError") = file;
  error.attr("__module__") = "zolm";
  for (const char* n : {"ModelError", "XmlError", "KelError", "ListError", "ConvertError", "RangeError"}) {
    m.attr(n).attr("__module__") = "zolm";
  }
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const EFileError& e) {
      PyErr_SetString(file.ptr(), e.what());
    } catch (const EZolmError& e) {
      model(e.what());
    } catch (const EXmlError& e) {
      xml(e.what());
    } catch (const EKelError& e) {
      kel(e.what());
    } catch (const EListError& e) {
      list(e.what());
    } catch (const EConvertError& e) {
      convert(e.what());
    } catch (const ERangeError& e) {
      range(e.what());
    } catch (const Exception& e) {
      error(e.what());
    }
  });
}

}  // namespace

}  // namespace zolm::python

PYBIND11_MODULE(_zolm, m) {
  using namespace zolm;
  using namespace zolm::python;
  m.doc() = "Qualitative multi-criteria decision models: the extension module of the zolm package.";
  m.attr("__version__") = ZOLM_VERSION;
  RegisterErrors(m);

  py::class_<TAttRef>(m, "Attribute", "One attribute of a model's tree (a view that keeps its model alive).")
      .def_property_readonly("name", [](const TAttRef& r) { return r.A->GetName(); }, "The attribute's name.")
      .def_property_readonly("description", [](const TAttRef& r) { return r.A->GetDescription(); }, "The attribute's description.")
      .def_property_readonly("is_basic", [](const TAttRef& r) { return r.A->IsBasic(); }, "Whether the attribute has no inputs (it takes its values from data or a link).")
      .def_property_readonly("is_aggregate", [](const TAttRef& r) { return r.A->IsAggregate(); }, "Whether the attribute has inputs.")
      .def_property_readonly("level", [](const TAttRef& r) { return r.A->Level(); }, "The depth in the tree: 1 for a top attribute.")
      .def_property_readonly("path", [](const TAttRef& r) { return r.A->ParentPath(); }, "The names from the invisible root down to this attribute, each after a backslash (\\Root\\Top\\Child); Model.attribute takes it.")
      .def_property_readonly("inputs",
                             [](const TAttRef& r) {
                               std::vector<TAttRef> out;
                               for (int i = 0; i < r.A->InpCount(); ++i) out.push_back({r.M, r.A->GetInputs(i)});
                               return out;
                             },
                             "The attribute's inputs, in order.")
      .def_property_readonly("parent",
                             [](const TAttRef& r) -> py::object {
                               TZolmAttribute* p = r.A->Parent();
                               if (p == nullptr || p == r.M->Model->Root()) return py::none();
                               return py::cast(TAttRef{r.M, p});
                             },
                             "The attribute this one is an input of (None for a top attribute).")
      .def_property_readonly("link",
                             [](const TAttRef& r) -> py::object {
                               if (r.A->Link() == nullptr) return py::none();
                               return py::cast(TAttRef{r.M, r.A->Link()});
                             },
                             "The attribute this basic attribute takes its value from (None without a link).")
      .def_property_readonly("has_scale", [](const TAttRef& r) { return r.A->Scale() != nullptr; }, "Whether the attribute has a scale.")
      .def_property_readonly("has_function", [](const TAttRef& r) { return r.A->Funct() != nullptr; }, "Whether the attribute has a decision function.")
      // Scale.
      .def_property_readonly("_scale_name", [](const TAttRef& r) { return r.A->Scale() ? r.A->Scale()->GetName() : ""; })
      .def_property_readonly("_scale_values", [](const TAttRef& r) { return ValueNames(r.A); })
      .def_property_readonly("_scale_descriptions",
                             [](const TAttRef& r) {
                               std::vector<std::string> out;
                               if (const TZolmDiscreteScale* d = r.A->DiscreteScale()) {
                                 for (int k = 0; k < d->Count(); ++k) out.push_back(d->GetDescriptions(k));
                               }
                               return out;
                             })
      .def_property_readonly("_scale_order", [](const TAttRef& r) { return r.A->Scale() ? OrderName(r.A->Scale()->Order()) : "none"; })
      .def_property_readonly("_scale_unit", [](const TAttRef& r) { return r.A->Scale() ? r.A->Scale()->ScaleUnit() : ""; })
      .def_property_readonly("_scale_bad", [](const TAttRef& r) { return Category(r.A, false); })
      .def_property_readonly("_scale_good", [](const TAttRef& r) { return Category(r.A, true); })
      // Function.
      .def("_rules",
           [](const TAttRef& r) {
             py::list out;
             const TZolmFunction* f = r.A->Funct();
             if (f == nullptr) return out;
             TModelLock lock(*r.M);
             for (int i = 0; i < f->Count(); ++i) {
               py::tuple args(f->ArgCount());
               for (int a = 0; a < f->ArgCount(); ++a) args[a] = f->GetArgVal(a, i);
               const TRuleValue& v = f->GetRule(i);
               out.append(py::make_tuple(args, v.Low, v.High, v.Entered));
             }
             return out;
           })
      .def("_function_summary",
           [](const TAttRef& r) -> py::object {
             const TZolmFunction* f = r.A->Funct();
             if (f == nullptr) return py::none();
             py::dict d;
             d["rules"] = f->Count();
             d["entered"] = f->EntCount();
             d["determined"] = f->Determined();
             d["text"] = f->FunctString();
             d["consistent"] = f->IsConsistent();
             d["monotone"] = f->IsActuallyMonotone();
             d["symmetric"] = f->IsSymmetric();
             return d;
           })
      .def("_status_report",
           [](const TAttRef& r) {
             TextLines lines;
             if (r.A->Funct() != nullptr) r.A->Funct()->FunctionStatusReport(lines);
             return lines;
           })
      .def("_weights",
           [](const TAttRef& r) -> py::object {
             TZolmFunction* f = r.A->Funct();
             if (f == nullptr || f->ArgCount() == 0) return py::none();
             TModelLock lock(*r.M);
             // The fit over all rules; it fills the function's weight arrays,
             // which belong to no saved form.
             f->CalcActualWeights(true);
             auto take = [&](const floatarray& w) {
               std::vector<double> out;
               for (int a = 0; a < f->ArgCount(); ++a) {
                 out.push_back(static_cast<std::size_t>(a) < w.size() ? w[static_cast<std::size_t>(a)] : 0.0);
               }
               return out;
             };
             py::dict d;
             d["actual"] = take(f->ActualWeights);
             d["normalised"] = take(f->NormActualWeights);
             d["required"] = take(f->RequiredWeights);
             return d;
           })
      .def("__eq__", [](const TAttRef& a, const TAttRef& b) { return a.A == b.A; })
      .def("__hash__", [](const TAttRef& r) { return std::hash<const void*>()(r.A); })
      .def("__repr__", [](const TAttRef& r) { return "<zolm.Attribute " + r.A->ParentPath() + ">"; });

  py::class_<TModelHandle, TModelPtr>(m, "_Model")
      .def(py::init<>())
      .def("_load",
           [](TModelHandle& h, const std::string& path, const std::string& format) {
             TModelLock lock(h);
             h.Warnings.clear();
             h.FileName.clear();
             LoadModelFile(*h.Model, path, format, h.Warnings);
             h.FileName = ExpandFileName(path);
           })
      .def("_load_text",
           [](TModelHandle& h, const py::bytes& text, const std::string& format) {
             TModelLock lock(h);
             h.Warnings.clear();
             h.FileName.clear();
             LoadModelText(*h.Model, std::string(text), format, h.Warnings);
           })
      .def("_save",
           [](TModelHandle& h, const std::string& path, const std::string& format) {
             TModelLock lock(h);
             RefuseModelFile(h, path);
             std::vector<std::string> warnings;
             SaveModelFile(*h.Model, path, format, warnings);
             return warnings;
           })
      .def("_save_text",
           [](TModelHandle& h, const std::string& format) {
             TModelLock lock(h);
             std::vector<std::string> warnings;
             std::string text = SaveModelText(*h.Model, format, warnings);
             return py::make_tuple(py::bytes(text), warnings);
           })
      .def_property_readonly("warnings", [](const TModelHandle& h) { return h.Warnings; })
      .def_property_readonly("name", [](const TModelHandle& h) { return h.Model->ModelName(); })
      .def_property_readonly("description", [](const TModelHandle& h) { return h.Model->GetDescription(); })
      .def_property_readonly("linking", [](const TModelHandle& h) { return h.Model->Linking(); })
      .def_property_readonly("option_names",
                             [](const TModelHandle& h) {
                               std::vector<std::string> out;
                               for (int i = 0; i < h.Model->OptionCount(); ++i) out.push_back(h.Model->Options()[i]);
                               return out;
                             })
      .def("_attributes", [](const TModelPtr& h, bool basic) { return Collect(h, basic); })
      .def("_top",
           [](const TModelPtr& h) {
             std::vector<TAttRef> out;
             TZolmAttribute* root = h->Model->Root();
             for (int i = 0; i < root->InpCount(); ++i) out.push_back({h, root->GetInputs(i)});
             return out;
           })
      .def("_evaluate",
           [](const TModelPtr& h, const py::list& columns, std::size_t rows, const py::object& labels,
              const py::tuple& missing, const std::string& form, const std::string& result, bool basic,
              bool ignoreUnknown, bool categorical, int threads) {
             TFrameInput in = MakeInput(columns, rows, labels, missing, form, ignoreUnknown);
             in.Threads = threads;
             const TResultForm rf = ResultFormFromName(result);
             TModelLock lock(*h);
             return ResultTuple(EvaluateFrame(*h->Model, in, rf, basic, categorical));
           })
      .def("_write_options",
           [](const TModelPtr& h, const std::string& path, const py::list& columns, std::size_t rows,
              const py::object& labels, const py::tuple& missing, const std::string& form, bool ignoreUnknown,
              bool csv, bool evaluate, const py::object& outForm, const py::object& all, const py::object& transpose,
              const py::object& levels, int threads) {
             TFrameInput in = MakeInput(columns, rows, labels, missing, form, ignoreUnknown);
             in.Threads = threads;
             TModelLock lock(*h);
             RefuseModelFile(*h, path);
             TSettingsScope settings(*h->Model);
             settings.Apply(outForm, all, transpose, levels);
             WriteFrame(*h->Model, in, path, csv, evaluate);
           })
      .def("_read_options",
           [](const TModelPtr& h, const std::string& path, const py::object& csv, const std::string& layout,
              const py::object& form, bool ignoreUnknown, bool missingUndefined, const std::string& result,
              bool categorical) {
             const TResultForm rf = ResultFormFromName(result);
             TDataReadOptions options;
             if (!csv.is_none()) options.Delimiter = csv.cast<bool>() ? ',' : '\t';
             options.Layout = layout == "rows"      ? TDataLayout::dlRows
                              : layout == "columns" ? TDataLayout::dlColumns
                                                    : TDataLayout::dlAuto;
             TModelLock lock(*h);
             const TOptDataType type =
                 form.is_none() ? h->Model->Settings().OptDataType() : ValueFormFromName(form.cast<std::string>());
             if (type != odtText) {
               options.Values = TValueForm::vfNumbers;
               options.FirstNumber = type == odtOne ? 1 : 0;
             }
             options.IgnoreUnknown = ignoreUnknown;
             options.MissingUndefined = missingUndefined;
             std::vector<std::string> names;
             std::vector<std::string> warnings;
             py::tuple cols = ResultTuple(ReadDataFile(*h->Model, path, options, rf, categorical, names, warnings));
             return py::make_tuple(names, cols, warnings);
           });
}
