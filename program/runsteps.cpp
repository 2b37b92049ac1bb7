// Placeholder until the run steps are written: every step fails cleanly.
#include "program/runsteps.h"

namespace zolm {

void LoadModel(TRunContext& /*Run*/) { throw Exception("run steps are not built yet"); }
void LoadOptions(TRunContext& /*Run*/) { throw Exception("run steps are not built yet"); }
void SaveOutputs(TRunContext& /*Run*/) { throw Exception("run steps are not built yet"); }

}  // namespace zolm
