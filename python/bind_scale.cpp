// Attribute: its scale (the private members behind zolm.Scale).
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "model/scale.h"
#include "python/bindings.h"

namespace zolm::python {

namespace {

// Any order other than ascending or descending gives "none".
std::string OrderName(TZolmOrder O) {
  return O == ordAscending ? "ascending" : O == ordDescending ? "descending" : "none";
}

// Only a discrete scale has value names; an attribute with another scale or with none gets an
// empty list.
std::vector<std::string> ValueNames(const TZolmAttribute* A) {
  std::vector<std::string> out;
  if (const TZolmDiscreteScale* d = A->DiscreteScale()) {
    for (int k = 0; k < d->Count(); ++k) out.push_back(d->GetNames(k));
  }
  return out;
}

// Names of the values of a scale that are bad (or good) by its thresholds.
std::vector<std::string> Category(const TZolmAttribute* A, bool Good) {
  // Values are tested by index, passed as a double: a scale of three values tests 0.0, 1.0 and
  // 2.0, and each passing value is named in index order.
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

}  // namespace

void RegisterScale(py::module_& m) {
  // Takes the Attribute class that RegisterAttribute made, so that must run first; without a scale
  // each member gives "", "none" or an empty list.
  py::class_<TAttRef> cls = m.attr("Attribute");
  cls.def_property_readonly(
         "_scale_name",
         [](const TAttRef& r) { return r.A->Scale() ? r.A->Scale()->GetName() : ""; })
      .def_property_readonly("_scale_values", [](const TAttRef& r) { return ValueNames(r.A); })
      .def_property_readonly("_scale_descriptions",
                             [](const TAttRef& r) {
                               std::vector<std::string> out;
                               // Descriptions come from discrete scales only, in the same index
                               // order as _scale_values.
                               if (const TZolmDiscreteScale* d = r.A->DiscreteScale()) {
                                 for (int k = 0; k < d->Count(); ++k)
                                   out.push_back(d->GetDescriptions(k));
                               }
                               return out;
                             })
      .def_property_readonly(
          "_scale_order",
          [](const TAttRef& r) { return r.A->Scale() ? OrderName(r.A->Scale()->Order()) : "none"; })
      .def_property_readonly(
          "_scale_unit",
          [](const TAttRef& r) { return r.A->Scale() ? r.A->Scale()->ScaleUnit() : ""; })
      .def_property_readonly("_scale_bad", [](const TAttRef& r) { return Category(r.A, false); })
      .def_property_readonly("_scale_good", [](const TAttRef& r) { return Category(r.A, true); });
}

}  // namespace zolm::python
