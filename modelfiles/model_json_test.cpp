#include "modelfiles/model_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "modelfiles/model_file.h"
#include "modelfiles/model_formats.h"
#include "modelfiles/test_models.h"

namespace zolm {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;

constexpr std::string_view kCreated = "2026-01-01T00:00:00";

std::string ModelFileText(TZolmModel& M) {
  TextLines Lines;
  SaveModelFileToStringList(M, Lines, kCreated);
  std::string S;
  for (const std::string& L : Lines) S += L + "\n";
  return S;
}

// M written as JSON and read back gives the same model file, and the same
// JSON again.
void ExpectJsonRoundTrip(TZolmModel& M) {
  const std::string Zlm = ModelFileText(M);
  const std::string Json = SaveModelToJson(M);
  TZolmModel Back;
  try {
    LoadModelFromJson(Back, Json);
  } catch (const Exception& E) {
    ADD_FAILURE() << "the JSON written cannot be read: " << E.what() << "\n" << Json;
    return;
  }
  EXPECT_EQ(ModelFileText(Back), Zlm);
  EXPECT_EQ(SaveModelToJson(Back), Json);
}

const std::string kSourceDir = std::filesystem::path(ZOLM_TEST_DATA).parent_path().parent_path();

// Every model file the project ships: the example, the test data and the
// fuzz corpus of the model file reader (those that read as models).
std::vector<std::string> ShippedModelFiles() {
  std::vector<std::string> Files{kSourceDir + "/examples/supplier.zlm"};
  for (const char* Dir : {"/tests/data/models", "/tests/data/e2e", "/tests/data/exports",
                          "/fuzz/corpus/model_file_fuzz"}) {
    for (const auto& E : std::filesystem::directory_iterator(kSourceDir + Dir)) {
      if (E.path().extension() == ".zlm") Files.push_back(E.path().string());
    }
  }
  return Files;
}

TEST(ModelJson, ShippedModelFilesSurviveTheJsonFormByteForByte) {
  int Read = 0;
  for (const std::string& FN : ShippedModelFiles()) {
    SCOPED_TRACE(FN);
    TZolmModel M;
    try {
      LoadFromFile(M, FN);
    } catch (const Exception&) {
      continue;  // corpus entries that are no model
    }
    ++Read;
    ExpectJsonRoundTrip(M);
  }
  EXPECT_GE(Read, 10);
}

TEST(ModelJson, GeneratedModelsSurviveTheJsonFormByteForByte) {
  for (unsigned Seed = 1; Seed <= 300; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    TZolmModel M;
    test::GenerateModel(M, Seed);
    ExpectJsonRoundTrip(M);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(ModelJson, ModelsReadFromKelAndMurnSurviveTheJsonForm) {
  // The fuzz corpora of the exchange formats hold odd models of their own.
  int Read = 0;
  for (const auto& [Dir, Format] : {std::pair{"/fuzz/corpus/kel_fuzz", TModelFormat::mfKel},
                                    std::pair{"/fuzz/corpus/murn_fuzz", TModelFormat::mfMurn}}) {
    for (const auto& E : std::filesystem::directory_iterator(kSourceDir + Dir)) {
      SCOPED_TRACE(E.path().string());
      TZolmModel M;
      try {
        LoadModel(M, E.path().string(), Format);
      } catch (const Exception&) {
        continue;
      }
      long long Rules = 0;
      M.ForEachAttribute([&](TZolmAttribute* A, int) {
        if (A->Funct() != nullptr) Rules += A->Funct()->Count();
      });
      if (Rules > 100000) continue;  // a table that only tests the reader's limits
      ++Read;
      ExpectJsonRoundTrip(M);
    }
  }
  EXPECT_GE(Read, 8);
}

// The JSON of the bundled example, as a value to take apart.
json ExampleJson() {
  TZolmModel M;
  LoadFromFile(M, kSourceDir + "/examples/supplier.zlm");
  return json::parse(SaveModelToJson(M));
}

TEST(ModelJson, WritesReadableRulesInCanonicalOrder) {
  const json J = ExampleJson();
  const json& Cost = J["attributes"][0]["inputs"][0];
  ASSERT_EQ(Cost["name"], "Cost");
  const json& Rules = Cost["function"]["rules"];
  const json& Price = Cost["inputs"][0]["scale"]["values"];
  const json& Terms = Cost["inputs"][1]["scale"]["values"];
  const std::size_t NP = Price.size(), NT = Terms.size(), NS = Cost["inputs"].size();
  ASSERT_EQ(NS, 3u);
  ASSERT_EQ(Rules.size(), NP * NT * Cost["inputs"][2]["scale"]["values"].size());
  // The first input is the most significant, the last varies fastest.
  EXPECT_EQ(Rules[0]["when"][0], Price[0]["name"]);
  EXPECT_EQ(Rules[1]["when"][2], Cost["inputs"][2]["scale"]["values"][1]["name"]);
  EXPECT_EQ(Rules[Rules.size() - 1]["when"][0], Price[NP - 1]["name"]);
  EXPECT_EQ(Rules[Rules.size() / NP]["when"][0], Price[1]["name"]);
  for (const json& R : Rules) {
    const int Low = R["low"];
    ASSERT_EQ(R["then"], Cost["scale"]["values"][static_cast<std::size_t>(Low)]["name"]);
  }
}

// A hand-written JSON model: rules by value names only, entered by
// default, no settings, no layout.
constexpr std::string_view kHandWritten = R"({
  "name": "Car",
  "attributes": [{
    "name": "Car",
    "scale": {"values": [{"name": "bad", "group": "bad"}, {"name": "ok"}, {"name": "fine", "group": "good"}]},
    "function": {"rules": [
      {"when": ["high", "small"], "then": "bad"},
      {"when": ["high", "big"], "then": ["bad", "ok"], "entered": false},
      {"when": ["low", "small"], "then": "ok"},
      {"when": ["low", "big"], "then": "fine"}]},
    "inputs": [
      {"name": "Price", "scale": {"values": [{"name": "high"}, {"name": "low"}]}, "values": ["low", "high"]},
      {"name": "Size", "scale": {"values": [{"name": "small"}, {"name": "big"}]}, "values": ["big", "*"]}
    ]}],
  "options": ["A", "B"]
})";

TEST(ModelJson, ReadsAHandWrittenModel) {
  TZolmModel M;
  LoadModelFromJson(M, kHandWritten);
  TZolmAttribute* Car = M.AttributeByName("Car");
  ASSERT_NE(Car, nullptr);
  ASSERT_NE(Car->Funct(), nullptr);
  const auto& R = Car->Funct()->Rules();
  ASSERT_EQ(R.size(), 4u);
  EXPECT_EQ(R[0], (TRuleValue{0, 0, true}));
  EXPECT_EQ(R[1], (TRuleValue{0, 1, false}));
  EXPECT_EQ(R[2], (TRuleValue{1, 1, true}));
  EXPECT_EQ(R[3], (TRuleValue{2, 2, true}));
  EXPECT_TRUE(Car->DiscreteScale()->IsBad(0));
  EXPECT_TRUE(Car->DiscreteScale()->IsGood(2));
  EXPECT_EQ(M.AttributeByName("Price")->GetOptVal(0), "1");
  EXPECT_EQ(M.AttributeByName("Size")->GetOptVal(1), "*");
  EXPECT_FALSE(M.Modified());
  M.Evaluation();
  EXPECT_EQ(Car->GetOptVal(0), "2");  // low price, big size: fine
  ExpectJsonRoundTrip(M);
}

// Edits of the example's JSON that make it invalid, and the message each
// must give.
struct TBadCase {
  const char* Title;
  void (*Edit)(json& J);
  const char* Message;
};

json& Cost(json& J) { return J["attributes"][0]["inputs"][0]; }

const TBadCase kBadCases[] = {
    {"unknown top key", [](json& J) { J["colour"] = 1; }, "JSON model: unknown key \"colour\""},
    {"misspelt top key", [](json& J) { J["atributes"] = J["attributes"]; },
     "JSON model: unknown key \"atributes\"; did you mean \"attributes\"?"},
    {"newer version", [](json& J) { J["version"] = 2; },
     "JSON model: version 2 is not supported (this program reads version 1)"},
    {"other format", [](json& J) { J["format"] = "x"; }, "JSON model: \"format\" must be"},
    {"name not text", [](json& J) { J["name"] = 5; }, "JSON model: \"name\" must be a string"},
    {"settings key", [](json& J) { J["settings"]["fontSise"] = 3; },
     "settings: unknown key \"fontSise\"; did you mean \"fontSize\"?"},
    {"settings word", [](json& J) { J["settings"]["optionDataType"] = "Text"; },
     "settings: \"optionDataType\" must be one of \"zero\", \"one\", \"text\""},
    {"settings set member",
     [](json& J) {
       J["settings"]["selectedReports"] = {1, 300};
     },
     "settings: \"selectedReports\" must be an integer from 0 to 255"},
    {"rule missing", [](json& J) { Cost(J)["function"]["rules"].erase(26); },
     "attribute \"Cost\": rule table has 26 rules, expected 27"},
    {"rules swapped",
     [](json& J) { std::swap(Cost(J)["function"]["rules"][0], Cost(J)["function"]["rules"][1]); },
     "attribute \"Cost\", rule 0: \"when\" gives \"medium\" for input \"Logistics cost\", "
     "expected \"high\""},
    {"when too short", [](json& J) { Cost(J)["function"]["rules"][3]["when"].erase(0); },
     "attribute \"Cost\", rule 3: \"when\" has 2 values, expected 3 (one per input)"},
    {"then disagrees", [](json& J) { Cost(J)["function"]["rules"][0]["then"] = "low"; },
     "attribute \"Cost\", rule 0: \"then\" gives \"low\", but \"low\" and \"high\" give \"high\""},
    {"no output",
     [](json& J) {
       auto& R = Cost(J)["function"]["rules"][0];
       R.erase("then"), R.erase("low"), R.erase("high");
     },
     "attribute \"Cost\", rule 0: neither \"low\" nor \"then\" is given"},
    {"unknown value name",
     [](json& J) {
       Cost(J)["function"]["rules"][0] = {{"then", "cheap"}};
     },
     "attribute \"Cost\", rule 0: \"cheap\" is no value of the scale"},
    {"low not integer", [](json& J) { Cost(J)["function"]["rules"][0]["low"] = 1.5; },
     "attribute \"Cost\", rule 0: \"low\" must be an integer"},
    {"rule key", [](json& J) { Cost(J)["function"]["rules"][0]["enterd"] = true; },
     "attribute \"Cost\", rule 0: unknown key \"enterd\"; did you mean \"entered\"?"},
    {"option value name",
     [](json& J) {
       Cost(J)["inputs"][0]["values"] = {"average", "cheap"};
     },
     "attribute \"Unit price\", option 1: \"cheap\" is no value of the scale"},
    {"option value index", [](json& J) { Cost(J)["inputs"][0]["values"] = {7}; },
     "attribute \"Unit price\", option 0: value 7 is not on the scale (3 values)"},
    {"scale order", [](json& J) { Cost(J)["scale"]["order"] = "up"; },
     "attribute \"Cost\": \"order\" must be one of \"ascending\", \"descending\", \"none\""},
    {"group", [](json& J) { Cost(J)["scale"]["values"][0]["group"] = "ugly"; },
     "attribute \"Cost\", scale value 0: \"group\" must be one of"},
    {"rules without table",
     [](json& J) {
       Cost(J)["inputs"][0]["scale"]["values"].erase(1),
           Cost(J)["inputs"][0]["scale"]["values"].erase(1);
     },
     "attribute \"Cost\": has rules but cannot carry a rule table"},
    {"inputs not array",
     [](json& J) {
       Cost(J)["inputs"] = {{"name", "x"}};
     },
     "attribute \"Cost\": \"inputs\" must be an array"},
    {"attribute not object", [](json& J) { Cost(J)["inputs"][1] = "Payment"; },
     "attribute \"Cost\": each input must be an object"},
    {"character 0", [](json& J) { Cost(J)["description"] = std::string("a\0b", 3); },
     "attribute \"Cost\": \"description\" holds a character 0"},
};

TEST(ModelJson, RefusesInvalidModelsWithOneClearMessage) {
  const json Good = ExampleJson();
  for (const TBadCase& C : kBadCases) {
    SCOPED_TRACE(C.Title);
    json J = Good;
    C.Edit(J);
    TZolmModel M;
    M.SetName("untouched");
    try {
      LoadModelFromJson(M, J.dump(2));
      ADD_FAILURE() << "accepted";
    } catch (const EZolmError& E) {
      EXPECT_THAT(E.what(), HasSubstr(C.Message));
      EXPECT_EQ(std::string_view(E.what()).find('\n'), std::string_view::npos);
    }
    // A refused document leaves the model as it was.
    EXPECT_EQ(M.Name(), "untouched");
    EXPECT_EQ(M.Root()->InpCount(), 0);
  }
}

TEST(ModelJson, RefusesTextThatIsNoJsonObject) {
  struct {
    std::string_view Text;
    const char* Message;
  } const Cases[] = {
      {"", "Not a JSON model: parse error at line 1, column 1"},
      {"{\"name\": \"x\",\n  }", "Not a JSON model: parse error at line 2, column 3"},
      {"[1, 2]", "JSON model: the document must be a JSON object"},
      {"\"x\"", "JSON model: the document must be a JSON object"},
      {"{\"name\": \"\xff\"}", "Not a JSON model: parse error at line 1, column 11"},
      {"{\"name\": \"first\",\n  \"name\": \"second\"}",
       "Not a JSON model: parse error at line 2, column 3: repeated key \"name\""},
      {"{\"attributes\": [{\"name\": \"a\", \"name\": \"b\"}]}",
       "Not a JSON model: parse error at line 1, column 31: repeated key \"name\""},
      {"{\"settings\": {\"x\": {\"a\": 1}, \"x\": 2}}",
       "Not a JSON model: parse error at line 1, column 30: repeated key \"x\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TZolmModel M;
    try {
      LoadModelFromJson(M, C.Text);
      ADD_FAILURE() << "accepted";
    } catch (const EZolmError& E) {
      EXPECT_THAT(E.what(), HasSubstr(C.Message));
    }
  }
}

// The first fenced block of the given language after the text After in a
// document of docs/.
std::string FencedBlock(const std::string& Doc, const std::string& Language,
                        const std::string& After = {}) {
  const std::string Text = ReadTextFile(kSourceDir + "/docs/" + Doc);
  const std::string Open = "```" + Language + "\n";
  const std::size_t Start = Text.find(Open, Text.find(After));
  if (Start == std::string::npos) return {};
  const std::size_t Body = Start + Open.size();
  return Text.substr(Body, Text.find("```", Body) - Body);
}

TEST(ModelJson, TheDocumentedExamplesAreWhatTheProgramReadsAndWrites) {
  // The model file of the user's guide, written as JSON, is the JSON of the
  // schema's example; that JSON reads back to the same model file.
  const std::string Zlm = FencedBlock("model-file.md", "xml");
  const std::string Json = FencedBlock("json-format.md", "json");
  ASSERT_FALSE(Zlm.empty());
  ASSERT_FALSE(Json.empty());
  TZolmModel M;
  LoadModelFromText(M, Zlm, TModelFormat::mfZlm);
  EXPECT_EQ(SaveModelToJson(M), Json);
  TZolmModel Back;
  LoadModelFromJson(Back, Json);
  EXPECT_EQ(ModelFileText(Back), ModelFileText(M));

  // The syntax error quoted in the schema is the one the reader gives.
  const std::string Errors = FencedBlock("json-format.md", "", "## Errors");
  ASSERT_FALSE(Errors.empty());
  try {
    LoadModelFromJson(Back, "{\"name\": \"x\",\n  }");
    ADD_FAILURE() << "accepted";
  } catch (const EZolmError& E) {
    EXPECT_THAT(Errors, HasSubstr(std::string(E.what()) + "\n"));
  }
}

TEST(ModelJson, DeepTreesAreWrittenAndReadWithoutRecursion) {
  TZolmModel M;
  TZolmAttribute* A = M.Root();
  for (int i = 0; i < 100000; ++i) {
    auto* In = new TZolmAttribute("a" + std::to_string(i));
    A->AddAttribute(In);
    A = In;
  }
  const std::string Text = SaveModelToJson(M);
  TZolmModel Back;
  LoadModelFromJson(Back, Text);
  int Depth = 0;
  Back.ForEachAttribute([&](TZolmAttribute*, int D) { Depth = std::max(Depth, D); });
  EXPECT_EQ(Depth, 99999);
  EXPECT_EQ(SaveModelToJson(Back), Text);
}

}  // namespace
}  // namespace zolm
