// Options named on a command line.
#pragma once

#include <string>
#include <vector>

namespace zolm {
class TZolmModel;
}

namespace zolm::toolkit {

// The index of the option named AName (letter case ignored). EZolmError "Unknown option ..."
// naming ASource when there is none.
int RequireOption(const TZolmModel& AModel, const std::string& AName, const std::string& ASource);

}  // namespace zolm::toolkit
