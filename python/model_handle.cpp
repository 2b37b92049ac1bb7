/*
 * Refuses a writer's output path when it is the same file the handle's model was loaded from.
 */
#include "python/model_handle.h"

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"

namespace zolm::python {

void RefuseModelFile(const TModelHandle& H, const std::string& Path) {
  // An empty FileName, from a model loaded from bytes, refuses no path.
  if (!H.FileName.empty() && IsSameFile(Path, H.FileName)) {
    throw EFileError(Format(msg::kPyOutputIsModelFile, Path));
  }
}

}  // namespace zolm::python
