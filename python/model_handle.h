// The model behind a Python Model object, with the lock that lets several threads use it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/model.h"

namespace zolm::python {

// One model shared by every Python object that refers to it (the Model and the views of its
// attributes), and what its last load left. Calls that change option values, load or save take
// Lock; the bulk kernels (python/frame_kernels.h) run with it held. Plain C++, so that the
// lock's rule is tested without Python (python/frame_kernels_test.cpp).
struct TModelHandle {
  std::unique_ptr<TZolmModel> Model = std::make_unique<TZolmModel>();
  std::mutex Lock;
  std::vector<std::string> Warnings;  // of the last load
  std::string FileName;  // the model file loaded (absolute); empty for a model from bytes
};

// A writer's output must not be the model file the model came from: writing it would replace
// the model (by option data, or by the model in another form).
void RefuseModelFile(const TModelHandle& H, const std::string& Path);

}  // namespace zolm::python
