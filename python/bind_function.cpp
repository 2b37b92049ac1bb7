// Attribute: its decision function (the private members behind zolm.Function).
#include <pybind11/stl.h>

#include <cstddef>
#include <vector>

#include "foundation/lists.h"
#include "model/function.h"
#include "python/bindings.h"

namespace zolm::python {

// Adds private members to the Attribute class that RegisterAttribute made, so RegisterAttribute
// must run first; an attribute without a function gives an empty list, None or empty lines.
void RegisterFunction(py::module_& m) {
  py::class_<TAttRef> cls = m.attr("Attribute");
  cls.def("_rules",
          [](const TAttRef& r) {
            py::list out;
            const TZolmFunction* f = r.A->Funct();
            if (f == nullptr) return out;
            // The lock is taken only after the null check, so an attribute with no function never
            // waits for it.
            TModelLock lock(*r.M);
            // Each rule becomes (argument values, Low, High, Entered), with the argument tuple
            // holding ArgCount() values.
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
             // Lines stay empty when there is no function, so Python always receives a list.
             if (r.A->Funct() != nullptr) r.A->Funct()->FunctionStatusReport(lines);
             return lines;
           })
      .def("_weights", [](const TAttRef& r) -> py::object {
        TZolmFunction* f = r.A->Funct();
        // None both without a function and for a function with no arguments, which has no weights
        // to fit.
        if (f == nullptr || f->ArgCount() == 0) return py::none();
        TModelLock lock(*r.M);
        // The fit over all rules; it fills the function's weight arrays,
        // which belong to no saved form.
        f->CalcActualWeights(true);
        // Pads to ArgCount() entries with 0.0 and cuts longer arrays; e.g. two weights for three
        // arguments give [w0, w1, 0.0].
        auto take = [&](const floatarray& w) {
          std::vector<double> out;
          for (int a = 0; a < f->ArgCount(); ++a) {
            out.push_back(static_cast<std::size_t>(a) < w.size() ? w[static_cast<std::size_t>(a)]
                                                                 : 0.0);
          }
          return out;
        };
        py::dict d;
        d["actual"] = take(f->ActualWeights);
        d["normalised"] = take(f->NormActualWeights);
        d["required"] = take(f->RequiredWeights);
        return d;
      });
}

}  // namespace zolm::python
