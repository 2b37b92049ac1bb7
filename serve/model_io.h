// Model files of every format the editor opens and saves, chosen by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolm {

class TZolmModel;

// The formats the editor reads and writes ("zlm", "kel", "murn", "json") and the exports it
// only writes ("gml", "js", "tree").
bool IsModelFormat(std::string_view Format);
bool IsExportFormat(std::string_view Format);
// Reads Bytes of a model file of Format into the fresh model AModel; links it. Reader warnings
// are appended to Warnings. Errors are the readers' exceptions.
void ReadModelText(TZolmModel& AModel, std::string_view Bytes, const std::string& Format,
                   std::vector<std::string>& Warnings);
// The whole model as the bytes of a file of Format (a model format or an export); what the
// format cannot carry is appended to Warnings (when given).
std::string WriteModelText(TZolmModel& AModel, const std::string& Format,
                           std::vector<std::string>* Warnings = nullptr);

// The same with files, the format chosen by the file name's extension; a name without a model
// extension is a model file (.zlm), as the editor opens or creates a model under any name it is
// given. Writing replaces the file atomically; ModelFileText gives the bytes WriteModelFile
// would write.
void ReadModelFile(TZolmModel& AModel, const std::string& FileName,
                   std::vector<std::string>& Warnings);
void WriteModelFile(TZolmModel& AModel, const std::string& FileName,
                    std::vector<std::string>* Warnings = nullptr);
std::string ModelFileText(TZolmModel& AModel, const std::string& FileName,
                          std::vector<std::string>* Warnings = nullptr);

// Gives a model started from nothing (a missing model file, "New model", `zolm new`) the option
// data form a person writes by hand: value names, one row per option.
void UseNewModelSettings(TZolmModel& AModel);

}  // namespace zolm
