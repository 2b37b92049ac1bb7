// The editor's model files: the format follows the file name's extension, and a name without a
// model extension is a model file, since the editor opens or creates a model under any name.
#include "serve/model_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/model.h"
#include "modelfiles/model_formats.h"
#include "tests/temp_dir.h"

namespace zolm {
namespace {

const std::string kExample =
    std::filesystem::path(ZOLM_TEST_DATA).parent_path().parent_path().string() +
    "/examples/supplier.zlm";

TEST(EditorModelFiles, TheExtensionChoosesTheFormatAndAnyOtherNameIsAModelFile) {
  struct {
    const char* Name;
    TModelFormat Format;
  } const Cases[] = {
      {"m.zlm", TModelFormat::mfZlm},   {"m.json", TModelFormat::mfJson},
      {"m.JSON", TModelFormat::mfJson}, {"m.kel", TModelFormat::mfKel},
      {"m.Murn", TModelFormat::mfMurn}, {"m.txt", TModelFormat::mfZlm},
      {"m", TModelFormat::mfZlm},       {"m.json.bak", TModelFormat::mfZlm},
  };
  TZolmModel Example;
  LoadModel(Example, kExample, TModelFormat::mfZlm);
  const test::TTempDir Dir;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir.File(C.Name);
    std::vector<std::string> Warnings;
    WriteModelFile(Example, File, &Warnings);
    // The file is of the format the case names: its own reader takes it.
    TZolmModel Back;
    LoadModel(Back, File, C.Format);
    EXPECT_EQ(Back.Name(), Example.Name());
    // ReadModelFile chooses the same way.
    TZolmModel Read;
    ReadModelFile(Read, File, Warnings);
    EXPECT_EQ(Read.Name(), Example.Name());
    // The text of a save with a data file is of the same format.
    TZolmModel FromText;
    LoadModelFromText(FromText, ModelFileText(Example, File), C.Format);
    EXPECT_EQ(FromText.Name(), Example.Name());
  }
}

}  // namespace
}  // namespace zolm
