// What the parts of the extension module zolm._zolm share: the Python-side handle types and
// the registration of each part, called in order by the module body (python/module.cpp).
// Internal to the module.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "foundation/thread_annotations.h"
#include "model/attribute.h"
#include "python/model_handle.h"

namespace zolm::python {

namespace py = pybind11;

using TModelPtr = std::shared_ptr<TModelHandle>;

// Holds the model's lock for its scope. It is taken without the GIL: a thread evaluating
// without the GIL can then never wait for one that holds the GIL and waits for the lock.
class ZOLM_SCOPED_CAPABILITY TModelLock {
 public:
  explicit TModelLock(TModelHandle& H) ZOLM_ACQUIRE(H.Lock) : FLock(H.Lock) {
    py::gil_scoped_release nogil;
    FLock.Lock();
  }
  ~TModelLock() ZOLM_RELEASE() { FLock.Unlock(); }
  TModelLock(const TModelLock&) = delete;
  TModelLock& operator=(const TModelLock&) = delete;

 private:
  TMutex& FLock;
};

// A view of one attribute; keeps the model alive.
struct TAttRef {
  TModelPtr M;
  TZolmAttribute* A;
};

// The parts of the module, each from its own file (bind_<part>.cpp).
void RegisterErrors(py::module_& m);     // the exception classes and their translation
void RegisterAttribute(py::module_& m);  // Attribute: the tree
void RegisterScale(py::module_& m);      // Attribute: its scale
void RegisterFunction(py::module_& m);   // Attribute: its decision function
void RegisterModel(py::module_& m);      // _Model: loading, saving, the tree
void RegisterFrame(py::module_& m);      // _Model: data frames and option data files

}  // namespace zolm::python
