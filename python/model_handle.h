// The model behind a Python Model object, with the lock that lets several threads use it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/thread_annotations.h"
#include "model/model.h"

namespace zolm::python {

// One model shared by every Python object that refers to it (the Model and the views of its
// attributes), and what its last load left. Plain C++, so that the lock's rule is tested
// without Python (python/frame_kernels_test.cpp).
//
// The rule: whatever changes the model (a load, the option values and options of a call, the
// settings a writer applies for its call) or reads what a call changes (option values, which
// evaluations write without the GIL) goes through Model(), with Lock held; the bulk kernels
// (python/frame_kernels.h) run inside. The views read the tree, names, settings and option
// names through Tree() without the lock, under the GIL: those change only with the GIL held (a
// load holds it throughout, a call holds it while it sets options aside and puts them back).
class TModelHandle {
 public:
  TMutex Lock;
  std::vector<std::string> Warnings ZOLM_GUARDED_BY(Lock);  // of the last load
  // The model file loaded (absolute); empty for a model from bytes.
  std::string FileName ZOLM_GUARDED_BY(Lock);

  TZolmModel& Model() ZOLM_REQUIRES(Lock) { return *FModel; }
  TZolmModel& Tree() const { return *FModel; }
  // The warnings, read under the GIL without the lock: a load writes them holding both.
  const std::vector<std::string>& WarningsUnderGil() const ZOLM_NO_THREAD_SAFETY_ANALYSIS {
    return Warnings;
  }

 private:
  const std::unique_ptr<TZolmModel> FModel = std::make_unique<TZolmModel>();
};

// A writer's output must not be the model file the model came from: writing it would replace
// the model (by option data, or by the model in another form).
void RefuseModelFile(const TModelHandle& H, const std::string& Path) ZOLM_REQUIRES(H.Lock);

}  // namespace zolm::python
