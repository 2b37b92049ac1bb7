#include "cli/commands.h"

namespace zolm::cli {

std::span<const TRegisterCommand> Commands() {
  static constexpr TRegisterCommand kCommands[] = {
      RegisterInfo,
      RegisterConvert,
      RegisterExport,
      RegisterRender,
      RegisterCheck,
      RegisterRules,
      RegisterWeights,
      RegisterWhatIf,
      RegisterChart,

      RegisterServe,
  };
  return kCommands;
}

}  // namespace zolm::cli
