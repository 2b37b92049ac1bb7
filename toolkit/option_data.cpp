/*
 * Turns an option name given on a command line into an option index, and fails with a message that
 * names where the name came from.
 */
#include "toolkit/option_data.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/lookup.h"
#include "model/model.h"

namespace zolm::toolkit {

int RequireOption(const TZolmModel& AModel, const std::string& AName, const std::string& ASource) {
  const int Idx = FindOption(AModel, AName);
  if (Idx < 0) throw EZolmError(Format(msg::kToolUnknownOption, AName, ASource));
  return Idx;
}

}  // namespace zolm::toolkit
