// _Model: a model loaded from and saved to its files or bytes, its properties and its tree.
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "foundation/textfile.h"
#include "model/model.h"
#include "python/bindings.h"
#include "python/model_io.h"

namespace zolm::python {

namespace {

// Walks the whole tree; with BasicOnly set it keeps attributes that have no inputs and no link,
// the ones that take their values from data.
std::vector<TAttRef> Collect(const TModelPtr& M, bool BasicOnly) {
  std::vector<TAttRef> out;
  M->Tree().ForEachAttribute([&](TZolmAttribute* a, int) {
    if (!BasicOnly || (a->IsBasic() && a->Link() == nullptr)) out.push_back({M, a});
  });
  return out;
}

}  // namespace

// The shared_ptr holder lets Python and every TAttRef share ownership of one handle.
void RegisterModel(py::module_& m) {
  py::class_<TModelHandle, TModelPtr>(m, "_Model")
      .def(py::init<>())
      .def("_load",
           [](TModelHandle& h, const std::string& path, const std::string& format) {
             TModelLock lock(h);
             // Warnings and file name are cleared first, so a load that throws leaves no file name
             // from an earlier model.
             h.Warnings.clear();
             h.FileName.clear();
             LoadModelFile(h.Model(), path, format, h.Warnings);
             // The file name is set only once loading has returned, and it is stored as an
             // expanded path.
             h.FileName = ExpandFileName(path);
           })
      .def("_load_text",
           [](TModelHandle& h, const py::bytes& text, const std::string& format) {
             TModelLock lock(h);
             h.Warnings.clear();
             h.FileName.clear();
             // A model loaded from bytes keeps an empty file name.
             LoadModelText(h.Model(), std::string(text), format, h.Warnings);
           })
      .def("_save",
           [](TModelHandle& h, const std::string& path, const std::string& format) {
             TModelLock lock(h);
             // The path is checked under the lock before anything is written.
             RefuseModelFile(h, path);
             std::vector<std::string> warnings;
             // Save warnings are returned to the caller, not stored in h.Warnings, which keep
             // those of the last load.
             SaveModelFile(h.Model(), path, format, warnings);
             return warnings;
           })
      .def("_save_text",
           [](TModelHandle& h, const std::string& format) {
             TModelLock lock(h);
             std::vector<std::string> warnings;
             std::string text = SaveModelText(h.Model(), format, warnings);
             return py::make_tuple(py::bytes(text), warnings);
           })
      .def_property_readonly("warnings", [](const TModelHandle& h) { return h.WarningsUnderGil(); })
      .def_property_readonly("name", [](const TModelHandle& h) { return h.Tree().ModelName(); })
      .def_property_readonly("description",
                             [](const TModelHandle& h) { return h.Tree().GetDescription(); })
      .def_property_readonly("linking", [](const TModelHandle& h) { return h.Tree().Linking(); })
      .def_property_readonly("option_names",
                             [](const TModelHandle& h) {
                               // Names are copied in index order, 0 to OptionCount() - 1.
                               std::vector<std::string> out;
                               for (int i = 0; i < h.Tree().OptionCount(); ++i)
                                 out.push_back(h.Tree().Options()[i]);
                               return out;
                             })
      .def("_attributes", [](const TModelPtr& h, bool basic) { return Collect(h, basic); })
      .def("_top", [](const TModelPtr& h) {
        std::vector<TAttRef> out;
        // Only the root's inputs are returned; the root itself is never handed to Python.
        TZolmAttribute* root = h->Tree().Root();
        for (int i = 0; i < root->InpCount(); ++i) out.push_back({h, root->GetInputs(i)});
        return out;
      });
}

}  // namespace zolm::python
