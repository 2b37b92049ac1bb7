// Error classes of the system.
//
// Every failure is an exception carrying one message. `Exception` is the
// common base; each unit derives its own class. The conversion, range and
// file errors stand for the errors the platform itself raises.
#pragma once

#include <stdexcept>
#include <string>

namespace zolm {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg) {}
};

// A text that is not a valid number or Boolean.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An integer outside the range a value may take ("Range check error").
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

// Throws ERangeError with the message table's text.
[[noreturn]] void ThrowRangeError();

// A file that cannot be opened, read or created.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

// An internal consistency check failed (a programming error).
class EAssertionFailed : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace zolm
