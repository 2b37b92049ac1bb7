// Attribute: one attribute of a model's tree, its place in the tree and its identity. Its scale
// and function parts are added by bind_scale.cpp and bind_function.cpp.
#include <pybind11/stl.h>

#include <functional>
#include <string>
#include <vector>

#include "model/model.h"
#include "python/bindings.h"

namespace zolm::python {

// Registers Attribute over TAttRef; every getter reads through r.A, and each attribute handed back
// is paired with the same r.M, so returned views also keep the model alive.
void RegisterAttribute(py::module_& m) {
  py::class_<TAttRef>(m, "Attribute",
                      "One attribute of a model's tree (a view that keeps its model alive).")
      .def_property_readonly(
          "name", [](const TAttRef& r) { return r.A->GetName(); }, "The attribute's name.")
      .def_property_readonly(
          "description", [](const TAttRef& r) { return r.A->GetDescription(); },
          "The attribute's description.")
      .def_property_readonly(
          "is_basic", [](const TAttRef& r) { return r.A->IsBasic(); },
          "Whether the attribute has no inputs (it takes its values from data or a link).")
      .def_property_readonly(
          "is_aggregate", [](const TAttRef& r) { return r.A->IsAggregate(); },
          "Whether the attribute has inputs.")
      .def_property_readonly(
          "level", [](const TAttRef& r) { return r.A->Level(); },
          "The depth in the tree: 1 for a top attribute.")
      .def_property_readonly(
          "path", [](const TAttRef& r) { return r.A->ParentPath(); },
          "The names from the invisible root down to this attribute, each after a backslash "
          "(\\Root\\Top\\Child); Model.attribute takes it.")
      .def_property_readonly(
          "inputs",
          [](const TAttRef& r) {
            std::vector<TAttRef> out;
            // Inputs come out in index order, 0 to InpCount() - 1; each one is a new view that
            // shares the model pointer.
            for (int i = 0; i < r.A->InpCount(); ++i) out.push_back({r.M, r.A->GetInputs(i)});
            return out;
          },
          "The attribute's inputs, in order.")
      .def_property_readonly(
          "parent",
          [](const TAttRef& r) -> py::object {
            TZolmAttribute* p = r.A->Parent();
            // The tree's root is not exposed to Python, so a top attribute, whose parent is the
            // root, reports None, just like an attribute with no parent at all.
            if (p == nullptr || p == r.M->Tree().Root()) return py::none();
            return py::cast(TAttRef{r.M, p});
          },
          "The attribute this one is an input of (None for a top attribute).")
      .def_property_readonly(
          "link",
          [](const TAttRef& r) -> py::object {
            // Without a link the property is None; otherwise the linked attribute comes back as a
            // view on the same model.
            if (r.A->Link() == nullptr) return py::none();
            return py::cast(TAttRef{r.M, r.A->Link()});
          },
          "The attribute this basic attribute takes its value from (None without a link).")
      .def_property_readonly(
          "has_scale", [](const TAttRef& r) { return r.A->Scale() != nullptr; },
          "Whether the attribute has a scale.")
      .def_property_readonly(
          "has_function", [](const TAttRef& r) { return r.A->Funct() != nullptr; },
          "Whether the attribute has a decision function.")
      .def("__eq__", [](const TAttRef& a, const TAttRef& b) { return a.A == b.A; })
      .def("__hash__", [](const TAttRef& r) { return std::hash<const void*>()(r.A); })
      .def("__repr__",
           [](const TAttRef& r) { return "<zolm.Attribute " + r.A->ParentPath() + ">"; });
}

}  // namespace zolm::python
