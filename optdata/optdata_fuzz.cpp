// Fuzz target for the tab-delimited and CSV option data readers.
//
// The first byte picks the reader and the settings (value form, orientation,
// indentation); the rest is decoded and split into lines as a file would be.
// Reading may fail only with the system's own exceptions. A table that was
// read is written back and read again without any failure; in the text form,
// from the second round on, writing and reading reproduce the same lines
// (see below for the one exception).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "optdata/opt_data.h"

namespace {

using namespace zolm;

TZolmAttribute* Add(TZolmAttribute* Parent, const char* Name,
                    std::initializer_list<const char*> Values) {
  auto* att = new TZolmAttribute(Name);
  if (Values.size() > 0) {
    auto scale = std::make_unique<TZolmDiscreteScale>();
    for (const char* v : Values) scale->AddValue(v);
    att->SetScale(std::move(scale));
  }
  Parent->AddAttribute(att);
  return att;
}

// car (price, tech (comfort, safety)), note without scale, and a second
// "price" elsewhere, so that matching has a choice to make.
std::unique_ptr<TZolmModel> MakeModel() {
  auto model = std::make_unique<TZolmModel>();
  TZolmAttribute* car = Add(model->Root(), "car", {"bad", "ok", "good"});
  Add(car, "price", {"low", "mid", "high"});
  TZolmAttribute* tech = Add(car, "tech", {"poor", "fine"});
  Add(tech, "comfort", {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11"});
  Add(tech, "safety", {"low", "mid", "high"});
  Add(model->Root(), "note", {});
  Add(model->Root(), "price", {"x", "y"});
  model->AddOption("A");
  return model;
}

void Load(TZolmOptData& T, const TextLines& Lines, TZolmModel* Model, bool Csv) {
  if (Csv) {
    T.LoadFromCSVStringList(Lines, Model);
  } else {
    T.LoadFromStringList(Lines, Model);
  }
}

void Save(const TZolmOptData& T, TextLines& Lines, bool Csv) {
  if (Csv) {
    T.SaveToCSVStringList(Lines);
  } else {
    T.SaveToStringList(Lines);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::uint8_t mode = Data[0];
  const bool csv = mode & 1;
  auto model = MakeModel();
  TZolmSettings& s = model->Settings();
  s.SetOptDataType(static_cast<TOptDataType>((mode >> 1) % 3));
  s.SetOptTranspose(mode & 8);
  s.SetOptLevels(mode & 16);

  const TextLines lines =
      SplitLines(DecodeText(std::string_view(reinterpret_cast<const char*>(Data) + 1, Size - 1)));
  TZolmOptData t;
  t.SetCellLimit(std::size_t{1} << 22);
  try {
    Load(t, lines, model.get(), csv);
  } catch (const Exception&) {
    return 0;
  }
  (void)t.UnmatchedAttributes();
  (void)t.UnmatchedOptions();

  // Writing a sparse table costs its whole grid: keep the round trips small.
  if (static_cast<long long>(t.AttCount() + 1) * (t.OptCount() + 1) > 200'000) return 0;
  // From here on nothing may fail: every cell holds what its row can show.
  TextLines first, second, third;
  Save(t, first, csv);
  TZolmOptData back;
  Load(back, first, model.get(), csv);
  Save(back, second, csv);
  Load(back, second, model.get(), csv);
  Save(back, third, csv);
  // Base forms show a character of a row without scale one step on (base 1)
  // or as its number; only value names read back what they wrote. A grid
  // without rows loses a trailing empty column name at every round: a
  // trailing tab makes no field.
  if (s.OptDataType() == odtText && t.RowCount() > 0 && second != third) std::abort();

  t.SaveToModel(mode & 32);
  TZolmOptData fromModel;
  fromModel.LoadFromModel(model.get());
  Save(fromModel, first, csv);
  return 0;
}
