// Loading and saving whole models in the formats the library reads and writes.
#pragma once

#include <string>
#include <vector>

namespace zolm {

class TZolmModel;

namespace python {

// The model-format facade for the extension. Format names: "zlm" (the
// model file), "kel", "murn", "json"; an empty name chooses the format by
// the file name's extension (texts default to "zlm"). Reader warnings and
// what a format cannot carry are appended to Warnings. Loads expect a
// freshly created model.
void LoadModelFile(TZolmModel& AModel, const std::string& FN, const std::string& Format,
                   std::vector<std::string>& Warnings);
void LoadModelText(TZolmModel& AModel, const std::string& Bytes, const std::string& Format,
                   std::vector<std::string>& Warnings);
void SaveModelFile(TZolmModel& AModel, const std::string& FN, const std::string& Format,
                   std::vector<std::string>& Warnings);
std::string SaveModelText(TZolmModel& AModel, const std::string& Format,
                          std::vector<std::string>& Warnings);

}  // namespace python
}  // namespace zolm
