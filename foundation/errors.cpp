/*
 * Raises ERangeError with the message table's range check text.
 */
#include "foundation/errors.h"

#include <string>

#include "foundation/messages.h"

namespace zolm {

void ThrowRangeError() { throw ERangeError(std::string(msg::kRangeCheckError)); }

}  // namespace zolm
