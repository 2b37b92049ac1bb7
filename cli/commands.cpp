#include "cli/commands.h"

namespace zolm::cli {

std::span<const TRegisterCommand> Commands() {
  static constexpr TRegisterCommand kCommands[] = {
      RegisterInfo,
      RegisterServe,
  };
  return kCommands;
}

}  // namespace zolm::cli
