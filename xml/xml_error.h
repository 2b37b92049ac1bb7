// The error class of the XML unit.
//
// Every failure to read a document of the system's XML dialect is an
// `EXmlError`. Its message already carries the position prefix
// ("Error reading XML around line N: "); see `TXmlParser::Failure`.
#pragma once

#include "foundation/errors.h"

namespace zolm {

class EXmlError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace zolm
