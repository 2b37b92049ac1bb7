// Fuzz target of the JSON form of models.
//
// The input is read as a JSON model into a fresh model. Reading may fail
// only with the system's own errors. A model that was read is written as
// JSON and read back: the second reading must succeed, give the same JSON
// text and the same model file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "model/model.h"
#include "modelfiles/fuzz_checks.h"
#include "modelfiles/model_file.h"
#include "modelfiles/model_json.h"

using zolm::fuzz::ExpectSameText;
using zolm::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zolm;
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);

  TZolmModel M;
  try {
    LoadModelFromJson(M, Text);
  } catch (const Exception&) {
    return 0;
  }

  const std::string Saved = SaveModelToJson(M);
  TZolmModel Back;
  try {
    LoadModelFromJson(Back, Saved);
  } catch (const Exception& E) {
    Fail("the written JSON cannot be read back", E.what());
  }
  const std::string Again = SaveModelToJson(Back);
  if (Again != Saved) ExpectSameText(SplitLines(Saved), SplitLines(Again));

  TextLines Zlm, ZlmBack;
  SaveAllToStringList(M, Zlm);
  SaveAllToStringList(Back, ZlmBack);
  ExpectSameText(Zlm, ZlmBack);
  return 0;
}
