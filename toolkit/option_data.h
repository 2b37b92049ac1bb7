// Options from a data file, read the way ZOLmEval reads them.
#pragma once

#include <string>
#include <vector>

namespace zolm {
class TZolmModel;
}

namespace zolm::toolkit {

// Replaces the options stored in AModel by those of the data file FN (comma-separated when its
// extension is .csv, letter case ignored, else tab-delimited; value texts by the model's
// settings) and evaluates every option. Returns warnings: rows that name no attribute of the
// model. The library's errors for a file that cannot be read or holds a value not on a scale.
std::vector<std::string> LoadOptionDataFile(TZolmModel& AModel, const std::string& FN);

// The index of the option named AName (letter case ignored). EZolmError "Unknown option ..."
// naming ASource when there is none.
int RequireOption(const TZolmModel& AModel, const std::string& AName, const std::string& ASource);

}  // namespace zolm::toolkit
