// Loading and saving whole models in the formats the library reads and writes.
#pragma once

#include <string>
#include <vector>

namespace zolm {

class TZolmModel;

namespace python {

// Format names: "zlm" (the model file), "kel", "murn", "json"; an empty
// name chooses the format by the file name's extension. Reader warnings and
// what a format cannot carry are appended to Warnings. The model is cleared
// before a load; a failed load leaves it empty.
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
