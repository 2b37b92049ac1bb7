// The extension module zolm._zolm: models, their attribute trees, scales and
// functions, and the bulk evaluation of data frame columns. The pure-Python
// package zolm builds the pandas and Dask interface on top of it.
//
// A Python Model owns one TZolmModel. Attributes, scales and functions are
// views that keep their model alive. Calls that change option values take
// the model's lock, so one model can be used from several threads; the lock
// is always taken with the GIL released, so that a thread evaluating without
// the GIL can never wait for one that holds the GIL and waits for the lock.
//
// Each part of the module is registered from its own file (python/bindings.h
// lists them); the order matters where a part adds to a class of an earlier
// one.
#include <pybind11/pybind11.h>

#include "python/bindings.h"

PYBIND11_MODULE(_zolm, m) {
  using namespace zolm::python;
  m.doc() = "Qualitative multi-criteria decision models: the extension module of the zolm package.";
  m.attr("__version__") = ZOLM_VERSION;
  RegisterErrors(m);
  RegisterAttribute(m);
  RegisterScale(m);
  RegisterFunction(m);
  RegisterModel(m);
  RegisterFrame(m);
}
