/*
 * Tests every whole-model format through the entry points of model_formats.h: it finds formats by
 * file name and by name, round-trips an example model through each format by file and by memory,
 * pins the exact loss warnings KEL and MURN give on save, streams JSON and checks its refusals,
 * splits KEL reader warnings, drops option values past the option count, and leaves no file after
 * a failure. Each test builds its own model, either loaded from kExample or kPlain, generated from
 * a seed, or put together by hand. The test then edits it and compares through test::ModelFileText
 * or exact message strings. Save tests write into a temporary directory and check afterwards which
 * files exist.
 */
#include "modelfiles/model_formats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/format_test_support.h"
#include "modelfiles/model_file.h"
#include "modelfiles/model_json.h"
#include "modelfiles/test_models.h"
#include "tests/temp_dir.h"

namespace zolm {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The example model loaded in the model file format; the round-trip and failure tests rely on its
// attributes "Cost" and "Unit price".
const std::string kExample = test::kSourceDir + "/examples/supplier.zlm";

// Loops over this array are what make each test cover every format, so a format added to
// TModelFormat must be added here too.
constexpr TModelFormat kAllFormats[] = {TModelFormat::mfZlm, TModelFormat::mfKel,
                                        TModelFormat::mfMurn, TModelFormat::mfJson};

// Each name without and with a default (the editor's model file format): a model extension
// decides either way; any other name is refused, or takes the default.
TEST(ModelFormats, FormatFromFileNameByExtensionIgnoringCase) {
  struct {
    const char* Name;
    std::optional<TModelFormat> Format;  // nullopt: refused, or the default
  } const Cases[] = {
      {"model.zlm", TModelFormat::mfZlm},
      {"/a/b.c/MODEL.ZLM", TModelFormat::mfZlm},
      {"x.Kel", TModelFormat::mfKel},
      {"x.MURN", TModelFormat::mfMurn},
      {"x.JSON", TModelFormat::mfJson},
      {"dir.zlm/x.murn", TModelFormat::mfMurn},
      {"x.json", TModelFormat::mfJson},
      {".json", TModelFormat::mfJson},
      {"x.txt", std::nullopt},
      {"json", std::nullopt},
      {"x.zlm.bak", std::nullopt},
      {"dir.zlm/x", std::nullopt},
      {"x.", std::nullopt},
      {"x.js", std::nullopt},
      {"x.jsonl", std::nullopt},
      {"x.zl", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (TModelFormat Default : kAllFormats) {
      // With a default, value_or gives the expected format. For "dir.zlm/x" the last dot lies
      // before the last slash, so the extension is never looked at and the default wins. For "x."
      // the extension is empty, which ModelFormatFromName refuses.
      EXPECT_EQ(ModelFormatFromFileName(C.Name, Default), C.Format.value_or(Default));
    }
    if (C.Format) {
      EXPECT_EQ(ModelFormatFromFileName(C.Name), *C.Format);
    } else {
      try {
        ModelFormatFromFileName(C.Name);
        ADD_FAILURE() << "accepted";
      } catch (const EZolmError& E) {
        // The message is pinned whole: it is msg::kUnknownModelFormat formatted with the name
        // exactly as given, including an empty one.
        EXPECT_EQ(std::string(E.what()), std::string("Unknown model format of \"") + C.Name +
                                             "\": the name must end in .zlm, .kel, .murn or .json");
      }
    }
  }
}

TEST(ModelFormats, FormatFromNameAndBack) {
  for (TModelFormat F : kAllFormats) {
    EXPECT_EQ(ModelFormatFromName(ModelFormatName(F)), F);
    // Upper case must map back as well, since ModelFormatFromName compares with SameText.
    EXPECT_EQ(ModelFormatFromName(UpperCase(ModelFormatName(F))), F);
  }
  EXPECT_EQ(ModelFormatFromName("xml"), std::nullopt);
  EXPECT_EQ(ModelFormatFromName(""), std::nullopt);
  // ModelFormatFromName takes the extension without its dot; only ModelFormatFromFileName strips
  // the dot.
  EXPECT_EQ(ModelFormatFromName(".zlm"), std::nullopt);
}

TEST(ModelFormats, EveryFormatSavesAndLoadsTheExampleThroughFilesAndMemory) {
  const test::TTempDir Tmp;
  for (TModelFormat F : kAllFormats) {
    SCOPED_TRACE(std::string(ModelFormatName(F)));
    TZolmModel M;
    // Each format starts from a freshly loaded model, so one format's save cannot change what the
    // next one writes.
    LoadModel(M, kExample, TModelFormat::mfZlm);
    const std::string FN = Tmp.File("model." + std::string(ModelFormatName(F)));
    std::vector<std::string> SaveWarnings;
    SaveModel(M, FN, F, &SaveWarnings);
    // SaveModel goes through WriteModel into a file, while SaveModelToText returns a string; both
    // must give the same bytes.
    EXPECT_EQ(ReadTextFile(FN), SaveModelToText(M, F)) << "file and memory differ";

    TZolmModel FromFile, FromText;
    std::vector<std::string> LoadWarnings;
    LoadModel(FromFile, FN, F, &LoadWarnings);
    EXPECT_THAT(LoadWarnings, IsEmpty());
    LoadModelFromText(FromText, ReadTextFile(FN), F);
    EXPECT_EQ(test::ModelFileText(FromFile), test::ModelFileText(FromText));
    // For KEL this holds only because LoadDecoded calls Modify and then SetModified(false) after
    // the KEL reader.
    EXPECT_FALSE(FromFile.Modified());
    EXPECT_EQ(FromFile.Root()->InpCount(), M.Root()->InpCount());
    if (F == TModelFormat::mfZlm || F == TModelFormat::mfJson) {
      // These two carry everything.
      EXPECT_THAT(SaveWarnings, IsEmpty());
      EXPECT_EQ(test::ModelFileText(FromFile), test::ModelFileText(M));
    } else {
      // The example's settings (value names in option data) travel in neither.
      EXPECT_THAT(SaveWarnings, ::testing::Contains(::testing::HasSubstr("the model settings")));
    }
  }
}

TEST(ModelFormats, JsonCarriesGeneratedModelsWholeAndTheModelFileNearlySo) {
  // What the model file is known not to carry: line breaks at the ends of
  // multi-line descriptions, the colour settings, and a value that is both
  // bad and good.
  const std::string Tail = ": the written file leaves them out or changes them";
  const std::vector<std::string> ModelFileLimits = {
      "The model file cannot carry the model's name and description" + Tail,
      "The model file cannot carry function descriptions" + Tail,
      "The model file cannot carry the model settings" + Tail,
      "The model file cannot carry scale orders and bad and good values" + Tail,
  };
  int ModelFileWarnings = 0;
  // Sixty seeds give models of varied shape; every one must pass the JSON check and round-trip.
  for (unsigned Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    TZolmModel M;
    test::GenerateModel(M, Seed);
    std::vector<std::string> Warnings;
    const std::string Json = SaveModelToText(M, TModelFormat::mfJson, &Warnings);
    // CheckJson adds a warning only when its check replaced malformed text, which these generated
    // models must never need.
    EXPECT_THAT(Warnings, IsEmpty());
    // JSON is not read back when saved: it must carry everything by itself.
    TZolmModel Back;
    LoadModelFromText(Back, Json, TModelFormat::mfJson);
    EXPECT_EQ(test::ModelFileText(Back), test::ModelFileText(M));
    Warnings.clear();
    SaveModelToText(M, TModelFormat::mfZlm, &Warnings);
    for (const std::string& W : Warnings) {
      // Each model-file warning must be one of the four known limits; any other kind means the
      // model file lost something new.
      EXPECT_THAT(ModelFileLimits, ::testing::Contains(W));
    }
    // Summed over all seeds, so the closing check can show the loop above was not vacuous.
    ModelFileWarnings += static_cast<int>(Warnings.size());
  }
  // The generator makes models with such things now and then.
  EXPECT_GT(ModelFileWarnings, 0);
}

// A small model that KEL and MURN carry whole; each case adds one thing one
// of them cannot carry.
constexpr std::string_view kPlain = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZOLm>
  <NAME>Plain</NAME>
  <DESCRIPTION>A plain model</DESCRIPTION>
  <OPTION>one</OPTION>
  <ATTRIBUTE>
    <NAME>Top</NAME>
    <SCALE>
      <SCALEVALUE><NAME>no</NAME><GROUP>BAD</GROUP></SCALEVALUE>
      <SCALEVALUE><NAME>yes</NAME><GROUP>GOOD</GROUP></SCALEVALUE>
    </SCALE>
    <FUNCTION><LOW>0001</LOW></FUNCTION>
    <ATTRIBUTE>
      <NAME>A</NAME>
      <SCALE>
        <SCALEVALUE><NAME>lo</NAME><GROUP>BAD</GROUP></SCALEVALUE>
        <SCALEVALUE><NAME>hi</NAME><GROUP>GOOD</GROUP></SCALEVALUE>
      </SCALE>
      <OPTION>1</OPTION>
    </ATTRIBUTE>
    <ATTRIBUTE>
      <NAME>B</NAME>
      <SCALE>
        <SCALEVALUE><NAME>lo</NAME><GROUP>BAD</GROUP></SCALEVALUE>
        <SCALEVALUE><NAME>hi</NAME><GROUP>GOOD</GROUP></SCALEVALUE>
      </SCALE>
      <OPTION>0</OPTION>
    </ATTRIBUTE>
  </ATTRIBUTE>
</ZOLm>
)";

TEST(ModelFormats, SavingSaysWhatAFormatCannotCarry) {
  struct TCase {
    const char* Title;
    std::function<void(TZolmModel&)> Edit;
    std::vector<std::string> Kel, Murn;  // the warnings expected
  };
  // kPlain gives Top a function with LOW 0001: one rule per combination of the two binary inputs A
  // and B, four in all.
  const auto Fn = [](TZolmModel& M) { return M.AttributeByName("Top")->Funct(); };
  const std::string KelCannot = "KEL cannot carry ";
  const std::string MurnCannot = "MURN cannot carry ";
  const std::string Tail = ": the written file leaves them out or changes them";
  const TCase kCases[] = {
      {"nothing lost", [](TZolmModel&) {}, {}, {}},
      {"settings",
       [](TZolmModel& M) { M.Settings().SetOptDataType(odtText); },
       {KelCannot + "the model settings" + Tail},
       {MurnCannot + "the model settings" + Tail}},
      {"function description",
       [&](TZolmModel& M) { Fn(M)->SetDescription("why"); },
       {KelCannot + "function descriptions" + Tail},
       {MurnCannot + "function descriptions" + Tail}},
      {"weights",
       [&](TZolmModel& M) {
         // Switching weights on already differs from the plain model, so lossWeights is set
         // whatever the values are.
         Fn(M)->SetUseWeights(true);
         Fn(M)->RequiredWeights = {30, 70};
       },
       {KelCannot + "function weights" + Tail},
       {MurnCannot + "function weights" + Tail}},
      {"interval rule",
       [&](TZolmModel& M) { Fn(M)->SetRuleValHigh(1, 1); },
       {},
       {MurnCannot + "rule intervals (Low..High)" + Tail}},
      {"rule not entered",
       [&](TZolmModel& M) { Fn(M)->SetRuleEntered(2, false); },
       {},
       {MurnCannot + "the entered marks of rules" + Tail}},
      {"rounding",
       [&](TZolmModel& M) { Fn(M)->SetRounding(1); },
       {KelCannot + "the consistency and rounding settings of functions" + Tail},
       {MurnCannot + "the consistency and rounding settings of functions" + Tail}},
      {"interval flag",
       [](TZolmModel& M) { M.AttributeByName("A")->Scale()->SetIsInterval(false); },
       {KelCannot + "the interval flags of scales" + Tail},
       {MurnCannot + "the interval flags of scales" + Tail}},
      {"line break in a name",
       [](TZolmModel& M) { M.AttributeByName("A")->SetName("A\r\nB"); },
       {KelCannot + "attribute names" + Tail},
       {}},
      // KEL keeps one value per basic attribute; MURN cannot join names
      // that hold ";".
      {"value set",
       [](TZolmModel& M) {
         // The new basic attribute C goes straight under the root with its own two-value scale,
         // and its option 0 gets "01".
         auto* C = new TZolmAttribute("C");
         auto S = std::make_unique<TZolmDiscreteScale>();
         S->AddValue("l;o");
         S->AddValue("hi");
         C->SetScale(std::move(S));
         M.Root()->AddAttribute(C);
         C->SetOptVal(0, "01");
       },
       {KelCannot + "option values" + Tail},
       {MurnCannot + "option values" + Tail}},
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Title);
    TZolmModel M;
    LoadModelFromText(M, kPlain, TModelFormat::mfZlm);
    C.Edit(M);
    for (TModelFormat F : {TModelFormat::mfKel, TModelFormat::mfMurn}) {
      // The list is seeded, which proves saving appends to the caller's warnings and never clears
      // them.
      std::vector<std::string> Warnings{"kept"};
      SaveModelToText(M, F, &Warnings);
      std::vector<std::string> Expected{"kept"};
      // Expected warnings come in TLoss order, because WarnLosses walks the loss kinds in that
      // order.
      for (const std::string& W : F == TModelFormat::mfKel ? C.Kel : C.Murn) Expected.push_back(W);
      EXPECT_EQ(Warnings, Expected) << ModelFormatName(F);
    }
  }
}

TEST(ModelFormats, JsonIsStreamedInPiecesAsTheTextWouldBe) {
  TZolmModel M;
  test::GenerateModel(M, 7);
  std::string Streamed;
  int Pieces = 0;
  WriteModel(M, TModelFormat::mfJson, [&](std::string_view B) {
    Streamed += B;
    ++Pieces;
  });
  // The pieces joined must equal the whole text; WriteModel and SaveModelToText share CheckJson
  // and the JSON writer.
  EXPECT_EQ(Streamed, SaveModelToText(M, TModelFormat::mfJson));
  EXPECT_GE(Pieces, 1);
  // The other formats come whole, checked first.
  std::string Zlm;
  std::vector<std::string> Warnings;
  WriteModel(
      M, TModelFormat::mfZlm, [&](std::string_view B) { Zlm += B; }, &Warnings);
  // Both texts pass through test::WithoutCreated before their first 200 characters are compared.
  EXPECT_EQ(test::WithoutCreated(Zlm).substr(0, 200),
            test::WithoutCreated(SaveModelToText(M, TModelFormat::mfZlm)).substr(0, 200));
}

// JSON is checked beforehand instead of being read back: what the check refuses is exactly what
// the reader refuses in the text written without the check.
TEST(ModelFormats, JsonRefusesWhatItsReaderWouldRefuseBeforeWritingAnything) {
  struct TCase {
    const char* Title;
    std::function<void(TZolmModel&)> Edit;
    // For a character 0 the check's message may differ from the reader's, so only its start and
    // the phrase are compared.
    bool ExactMessage;  // the reader names the attribute of a character 0, the check does not
  };
  const TCase kCases[] = {
      {"rule table too small",
       [](TZolmModel& M) { M.AttributeByName("A")->DiscreteScale()->AddValue("mid"); }, true},
      {"no table possible",
       [](TZolmModel& M) { M.AttributeByName("A")->DiscreteScale()->DeleteValue(1); }, true},
      {"character 0 in a name",
       [](TZolmModel& M) { M.AttributeByName("B")->SetName(std::string("B\0x", 3)); }, false},
      {"character 0 in a value",
       [](TZolmModel& M) {
         M.AttributeByName("A")->DiscreteScale()->SetNames(0, std::string("l\0o", 3));
       },
       false},
  };
  const test::TTempDir Tmp;
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Title);
    TZolmModel M;
    LoadModelFromText(M, kPlain, TModelFormat::mfZlm);
    C.Edit(M);
    std::string ReaderSays;
    try {
      TZolmModel Back;
      // SaveModelToJson skips CheckJson, so this is what the reader itself says about the
      // unchecked text.
      LoadModelFromText(Back, SaveModelToJson(M), TModelFormat::mfJson);
      ADD_FAILURE() << "the reader took it";
    } catch (const EZolmError& E) {
      ReaderSays = E.what();
    }
    const std::string Expected =
        "JSON cannot carry this model: the text written would read back with the error: ";
    try {
      SaveModelToText(M, TModelFormat::mfJson);
      ADD_FAILURE() << "written";
    } catch (const EZolmError& E) {
      const std::string Said = E.what();
      if (C.ExactMessage) {
        // CheckJson formats kFormatReadBack with the check's refusal, so here that refusal must
        // equal the reader's message word for word.
        EXPECT_EQ(Said, Expected + ReaderSays);
      } else {
        EXPECT_THAT(Said, ::testing::StartsWith(Expected));
        EXPECT_THAT(Said, ::testing::HasSubstr("holds a character 0"));
      }
    }
    int Pieces = 0;
    EXPECT_THROW(WriteModel(M, TModelFormat::mfJson, [&](std::string_view) { ++Pieces; }),
                 EZolmError);
    // CheckJson throws before WriteModelJson runs, so Sink is never called.
    EXPECT_EQ(Pieces, 0);
    EXPECT_THROW(SaveModel(M, Tmp.File("m.json"), TModelFormat::mfJson), EZolmError);
    // SaveModel opens its writer first, but the throw skips Commit, so the target never appears.
    EXPECT_FALSE(std::filesystem::exists(Tmp.File("m.json")));
  }
}

TEST(ModelFormats, KelReaderWarningsArePassedOnOneByOne) {
  TZolmModel M;
  std::vector<std::string> Warnings;
  LoadModel(M, test::kSourceDir + "/fuzz/corpus/kel_fuzz/groups.kel", TModelFormat::mfKel,
            &Warnings);
  EXPECT_THAT(Warnings, ::testing::Contains(::testing::HasSubstr("more than one group")));
  for (const std::string& W : Warnings) {
    EXPECT_FALSE(W.empty());
    // AddKelWarnings splits the reader's text at each carriage return and drops empty pieces.
    EXPECT_EQ(W.find('\r'), std::string::npos);
  }
  // Loading links the attributes, as every format does.
  EXPECT_FALSE(M.Modified());
}

// A model file may hold more option values for an attribute than the model has options
// (hand-written files, older tools, JSON "values" longer than "options"). Every reader drops
// the rest, so an option added later never takes one of them, and says so once per attribute.
TEST(ModelFormats, OptionValuesPastTheOptionCountAreDropped) {
  // Returns a new three-value scale on each call, because each attribute takes its own scale
  // through SetScale.
  auto Scale = [] {
    auto S = std::make_unique<TZolmDiscreteScale>();
    for (const char* N : {"lo", "mid", "hi"}) S->AddValue(N);
    return S;
  };
  struct TCase {
    int Options;
    std::vector<std::string> Values;  // of attribute "X"
    std::vector<std::string> Kept;
    std::vector<std::string> Warnings;
  } Cases[] = {
      {1,
       {"0", "2"},
       {"0"},
       {"attribute \"X\": 2 option values for 1 option; the rest is ignored"}},
      {2,
       {"0", "1", "2", "*"},
       {"0", "1"},
       {"attribute \"X\": 4 option values for 2 options; the rest is ignored"}},
      {0, {"1"}, {}, {"attribute \"X\": 1 option value for 0 options; the rest is ignored"}},
      {2, {"0", "2"}, {"0", "2"}, {}},
      {1, {"0"}, {"0"}, {}},
  };
  for (const TCase& C : Cases) {
    TZolmModel Source;
    auto* Top = new TZolmAttribute("Top");
    Top->SetScale(Scale());
    auto* X = new TZolmAttribute("X");
    X->SetScale(Scale());
    Source.Root()->AddAttribute(Top);
    Top->AddAttribute(X);
    for (int o = 0; o < C.Options; ++o) Source.AddOption("o" + std::to_string(o));
    // Values are set past the option count on purpose, which is the state the readers must trim.
    for (std::size_t i = 0; i < C.Values.size(); ++i) X->OptionValues().Set(i, C.Values[i]);
    for (TModelFormat F : {TModelFormat::mfZlm, TModelFormat::mfJson}) {
      SCOPED_TRACE(std::string(ModelFormatName(F)) + ", " + std::to_string(C.Values.size()) +
                   " values for " + std::to_string(C.Options) + " options");
      const std::string Text =
          F == TModelFormat::mfZlm ? test::ModelFileText(Source) : SaveModelToText(Source, F);
      TZolmModel M;
      std::vector<std::string> Warnings;
      LoadModelFromText(M, Text, F, &Warnings);
      EXPECT_EQ(Warnings, C.Warnings);
      const TZolmAttribute* Back = M.AttributeByName("X");
      ASSERT_NE(Back, nullptr);
      std::vector<std::string> Kept;
      for (std::size_t i = 0; i < Back->OptionValues().size(); ++i) {
        Kept.push_back(Back->OptionValues().Get(i));
      }
      EXPECT_EQ(Kept, C.Kept);
      // A new option takes nothing from the dropped values.
      M.AddOption("new");
      // The new option's slot is the last index, OptionCount - 1; it must be empty, not filled
      // from a dropped value.
      EXPECT_TRUE(Back->OptionValues().IsEmpty(static_cast<std::size_t>(M.OptionCount() - 1)));
      // The file reader of the evaluator drops them as well, silently.
      if (F == TModelFormat::mfZlm) {
        TZolmModel Quiet;
        // Called without a warning list, so this reader drops the extra values and reports
        // nothing.
        LoadAllFromStringList(Quiet, SplitLines(Text));
        EXPECT_EQ(Quiet.AttributeByName("X")->OptionValues().size(), C.Kept.size());
      }
    }
  }
}

TEST(ModelFormats, FailuresLeaveNoFile) {
  const test::TTempDir Tmp;
  TZolmModel M;
  LoadModel(M, kExample, TModelFormat::mfZlm);
  // MURN names every value: a rule value outside the scale fails the writing.
  M.AttributeByName("Cost")->Funct()->SetRuleVal(0, 9);
  const std::string FN = Tmp.File("refused.murn");
  EXPECT_THROW(SaveModel(M, FN, TModelFormat::mfMurn), EZolmError);
  EXPECT_FALSE(std::filesystem::exists(FN));
  // A MURN rule names its arguments joined by ";": a value name holding
  // one would make a file that cannot be read back.
  TZolmModel N1;
  LoadModel(N1, kExample, TModelFormat::mfZlm);
  // The reader splits the rule's arguments at ";" and finds "very", which is not a value of Unit
  // price; the message below is pinned whole.
  N1.AttributeByName("Unit price")->DiscreteScale()->SetNames(0, "very;high");
  try {
    SaveModel(N1, FN, TModelFormat::mfMurn);
    ADD_FAILURE() << "written";
  } catch (const EZolmError& E) {
    EXPECT_EQ(std::string(E.what()),
              "MURN cannot carry this model: the text written would read back with the error: "
              "Unknown attribute value \"Unit price\": \"very\"");
  }
  EXPECT_FALSE(std::filesystem::exists(FN));
  // A missing directory fails in the file writer, which throws EFileError, not a format error.
  EXPECT_THROW(SaveModel(M, Tmp.File("no/such/dir.json"), TModelFormat::mfJson), EFileError);
  TZolmModel N;
  EXPECT_THROW(LoadModel(N, Tmp.File("missing.json"), TModelFormat::mfJson), EFileError);
  // The example is a model file, not JSON, so the JSON reader refuses it with EZolmError.
  EXPECT_THROW(LoadModel(N, kExample, TModelFormat::mfJson), EZolmError);
}

}  // namespace
}  // namespace zolm
