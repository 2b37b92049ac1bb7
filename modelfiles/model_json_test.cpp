/*
 * Checks the JSON form of models against the model file, the schema table and the documentation.
 * Models from shipped files, generated seeds and the exchange-format corpora are written with
 * SaveModelToJson and read back with LoadModelFromJson, comparing both the model file text and the
 * JSON text. A table of edits to the example's JSON must each be refused with one single-line
 * message, leaving the model untouched. JsonSchema is compared three ways: with the keys the
 * writer produces, with the keys the reader accepts, and with the key tables of
 * docs/json-format.md. ExampleJson, Cost and ObjectIn fix where each object stands in that
 * example.
 */
#include "modelfiles/model_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <stdexcept>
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
#include "modelfiles/format_test_support.h"
#include "modelfiles/model_file.h"
#include "modelfiles/model_formats.h"
#include "modelfiles/test_models.h"

namespace zolm {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;

// M written as JSON and read back gives the same model file, and the same
// JSON again.
void ExpectJsonRoundTrip(TZolmModel& M) {
  // The model file text of M is the reference. Comparing model files, not only JSON, catches a
  // field the JSON writer drops, since the JSON of M and of Back would then still agree.
  const std::string Zlm = test::ModelFileText(M);
  const std::string Json = SaveModelToJson(M);
  TZolmModel Back;
  try {
    // The JSON is printed on failure so the refused document can be seen; returning skips
    // comparisons against a half-read model.
    LoadModelFromJson(Back, Json);
  } catch (const Exception& E) {
    ADD_FAILURE() << "the JSON written cannot be read: " << E.what() << "\n" << Json;
    return;
  }
  EXPECT_EQ(test::ModelFileText(Back), Zlm);
  // Writing Back must give the same text, so writing after one read is a fixed point.
  EXPECT_EQ(SaveModelToJson(Back), Json);
}

// Every model file the project ships: the example, the test data and the
// fuzz corpus of the model file reader (those that read as models).
std::vector<std::string> ShippedModelFiles() {
  // The example is always first; the other files follow in directory order, which is unspecified
  // but does not matter to any caller.
  std::vector<std::string> Files{test::kSourceDir + "/examples/supplier.zlm"};
  for (const char* Dir : {"/tests/data/models", "/tests/data/e2e", "/tests/data/exports",
                          "/fuzz/corpus/model_file_fuzz"}) {
    // A missing directory makes std::filesystem throw, failing the test rather than silently
    // shrinking the set.
    for (const auto& E : std::filesystem::directory_iterator(test::kSourceDir + Dir)) {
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
      // Files that LoadFromFile refuses are skipped, but only after they are counted out of Read.
      LoadFromFile(M, FN);
    } catch (const Exception&) {
      continue;  // corpus entries that are no model
    }
    ++Read;
    ExpectJsonRoundTrip(M);
  }
  // At least 10 readable models are required, so that empty or broken directories cannot let the
  // test pass with nothing checked.
  EXPECT_GE(Read, 10);
}

TEST(ModelJson, GeneratedModelsSurviveTheJsonFormByteForByte) {
  // HasFailure covers the whole test so far, so the loop stops at the first failing seed instead
  // of repeating one fault 300 times.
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
  // Each corpus is read with its own format, so one loop covers both exchange readers.
  for (const auto& [Dir, Format] : {std::pair{"/fuzz/corpus/kel_fuzz", TModelFormat::mfKel},
                                    std::pair{"/fuzz/corpus/murn_fuzz", TModelFormat::mfMurn}}) {
    for (const auto& E : std::filesystem::directory_iterator(test::kSourceDir + Dir)) {
      SCOPED_TRACE(E.path().string());
      TZolmModel M;
      try {
        LoadModel(M, E.path().string(), Format);
      } catch (const Exception&) {
        continue;
      }
      // Rules are summed over all attributes in a 64-bit count, so a few huge tables cannot
      // overflow the total before the limit is checked.
      long long Rules = 0;
      M.ForEachAttribute([&](TZolmAttribute* A, int) {
        if (A->Funct() != nullptr) Rules += A->Funct()->Count();
      });
      // Models over 100000 rules are skipped and not counted in Read.
      if (Rules > 100000) continue;  // a table that only tests the reader's limits
      ++Read;
      ExpectJsonRoundTrip(M);
    }
  }
  // As above, at least 8 models must be read so the loop is not vacuous.
  EXPECT_GE(Read, 8);
}

// The JSON of the bundled example, as a value to take apart.
json ExampleJson() {
  // LoadFromFile throws on a bad file; the exception then fails whichever test called this.
  TZolmModel M;
  LoadFromFile(M, test::kSourceDir + "/examples/supplier.zlm");
  return json::parse(SaveModelToJson(M));
}

TEST(ModelJson, WritesReadableRulesInCanonicalOrder) {
  const json J = ExampleJson();
  // The same position as Cost below: the first input of the first top attribute of the example.
  const json& Cost = J["attributes"][0]["inputs"][0];
  ASSERT_EQ(Cost["name"], "Cost");
  const json& Rules = Cost["function"]["rules"];
  const json& Price = Cost["inputs"][0]["scale"]["values"];
  const json& Terms = Cost["inputs"][1]["scale"]["values"];
  const std::size_t NP = Price.size(), NT = Terms.size(), NS = Cost["inputs"].size();
  ASSERT_EQ(NS, 3u);
  // The table is full: one rule per combination of input values. For the example this is 27, the
  // count the "rule missing" case expects.
  ASSERT_EQ(Rules.size(), NP * NT * Cost["inputs"][2]["scale"]["values"].size());
  // The first input is the most significant, the last varies fastest.
  EXPECT_EQ(Rules[0]["when"][0], Price[0]["name"]);
  // Rule 1 differs from rule 0 only in the last input, which takes its second value. This shows
  // the last input varies fastest.
  EXPECT_EQ(Rules[1]["when"][2], Cost["inputs"][2]["scale"]["values"][1]["name"]);
  EXPECT_EQ(Rules[Rules.size() - 1]["when"][0], Price[NP - 1]["name"]);
  // With NP price values, each block of Rules.size()/NP rules shares one price. For 27 rules and 3
  // prices, rule 9 is the first with Price[1].
  EXPECT_EQ(Rules[Rules.size() / NP]["when"][0], Price[1]["name"]);
  for (const json& R : Rules) {
    const int Low = R["low"];
    // "then" is written as the name of the lower value, looked up by the "low" index on Cost's own
    // scale.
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

// The rules are listed in canonical order (Price high, low times Size small, big), so their
// positions match the rule indices.
TEST(ModelJson, ReadsAHandWrittenModel) {
  TZolmModel M;
  LoadModelFromJson(M, kHandWritten);
  TZolmAttribute* Car = M.AttributeByName("Car");
  ASSERT_NE(Car, nullptr);
  ASSERT_NE(Car->Funct(), nullptr);
  const auto& R = Car->Funct()->Rules();
  ASSERT_EQ(R.size(), 4u);
  // The expectations read as {low, high, entered}. Rule 1's "then": ["bad", "ok"] gives the range
  // 0 to 1, and "entered": false is kept.
  EXPECT_EQ(R[0], (TRuleValue{0, 0, true}));
  EXPECT_EQ(R[1], (TRuleValue{0, 1, false}));
  EXPECT_EQ(R[2], (TRuleValue{1, 1, true}));
  EXPECT_EQ(R[3], (TRuleValue{2, 2, true}));
  // The "bad" group on value 0 and the "good" group on value 2 set the scale's thresholds.
  EXPECT_TRUE(Car->DiscreteScale()->IsBad(0));
  EXPECT_TRUE(Car->DiscreteScale()->IsGood(2));
  // Option 0 of Price is "low", the second value, so its option value string is "1"; Size's "*" is
  // kept as it stands.
  EXPECT_EQ(M.AttributeByName("Price")->GetOptVal(0), "1");
  EXPECT_EQ(M.AttributeByName("Size")->GetOptVal(1), "*");
  // Reading a model leaves it unmodified.
  EXPECT_FALSE(M.Modified());
  M.Evaluation();
  // Option 0 has Price low (index 1) and Size big (index 1). That is rule 1*2+1 = 3, whose value 2
  // is "fine".
  EXPECT_EQ(Car->GetOptVal(0), "2");  // low price, big size: fine
  ExpectJsonRoundTrip(M);
}

// Edits of the example's JSON that make it invalid, and the message each
// must give.
struct TBadCase {
  // The title shows in the trace; Edit changes a copy of the example; Message is a substring the
  // refusal must contain.
  const char* Title;
  void (*Edit)(json& J);
  const char* Message;
};

// Non-const operator[] of nlohmann::json inserts null for a missing key, so edits can add keys
// anywhere.
json& Cost(json& J) { return J["attributes"][0]["inputs"][0]; }

// Each entry breaks exactly one rule of the reader, so the expected message names that one fault.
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
       // 300 lies outside 0 to 255, while 1 is valid, so only the second member is at fault.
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
       // The comma operator runs all three erases, leaving the rule with no output key at all.
       R.erase("then"), R.erase("low"), R.erase("high");
     },
     "attribute \"Cost\", rule 0: neither \"low\" nor \"then\" is given"},
    {"unknown value name",
     [](json& J) {
       // An initializer list of key-value pairs becomes a JSON object, so the rule holds only
       // "then".
       Cost(J)["function"]["rules"][0] = {{"then", "cheap"}};
     },
     "attribute \"Cost\", rule 0: \"cheap\" is no value of the scale"},
    {"low not integer", [](json& J) { Cost(J)["function"]["rules"][0]["low"] = 1.5; },
     "attribute \"Cost\", rule 0: \"low\" must be an integer"},
    {"rule key", [](json& J) { Cost(J)["function"]["rules"][0]["enterd"] = true; },
     "attribute \"Cost\", rule 0: unknown key \"enterd\"; did you mean \"entered\"?"},
    {"option value name",
     [](json& J) {
       // Option 0 "average" names a real value, so the refusal comes from option 1.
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
       // The first erase shifts the third value into place 1, so erasing index 1 twice drops the
       // second and third values and keeps the first.
       Cost(J)["inputs"][0]["scale"]["values"].erase(1),
           Cost(J)["inputs"][0]["scale"]["values"].erase(1);
     },
     "attribute \"Cost\": has rules but cannot carry a rule table"},
    {"inputs not array",
     [](json& J) {
       // As at rule 0 above, this braced list is an object, not an array.
       Cost(J)["inputs"] = {{"name", "x"}};
     },
     "attribute \"Cost\": \"inputs\" must be an array"},
    {"attribute not object", [](json& J) { Cost(J)["inputs"][1] = "Payment"; },
     "attribute \"Cost\": each input must be an object"},
    {"character 0", [](json& J) { Cost(J)["description"] = std::string("a\0b", 3); },
     "attribute \"Cost\": \"description\" holds a character 0"},
};

// Each case starts from a fresh copy of the example JSON, so edits never accumulate.
TEST(ModelJson, RefusesInvalidModelsWithOneClearMessage) {
  const json Good = ExampleJson();
  for (const TBadCase& C : kBadCases) {
    SCOPED_TRACE(C.Title);
    json J = Good;
    C.Edit(J);
    TZolmModel M;
    // The name is set beforehand so the test can see that a refused document did not reach the
    // model.
    M.SetName("untouched");
    try {
      LoadModelFromJson(M, J.dump(2));
      ADD_FAILURE() << "accepted";
    } catch (const EZolmError& E) {
      EXPECT_THAT(E.what(), HasSubstr(C.Message));
      // The message must fit on one line.
      EXPECT_EQ(std::string_view(E.what()).find('\n'), std::string_view::npos);
    }
    // A refused document leaves the model as it was.
    EXPECT_EQ(M.Name(), "untouched");
    // A root without inputs shows that no attribute of the refused document was added.
    EXPECT_EQ(M.Root()->InpCount(), 0);
  }
}

// Each text fails either in parsing, with a line and column, or at the top-level type check.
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
  // Searching from Text.find(After) with an empty After starts at 0. An After that is not found
  // yields npos, and so an empty result.
  const std::string Text = ReadTextFile(test::kSourceDir + "/docs/" + Doc);
  // With an empty Language, Open is a bare fence followed by a newline, so only unlabelled blocks
  // match.
  const std::string Open = "```" + Language + "\n";
  const std::size_t Start = Text.find(Open, Text.find(After));
  if (Start == std::string::npos) return {};
  const std::size_t Body = Start + Open.size();
  // Without a closing fence, find gives npos and substr takes the rest of the file.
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
  // The documented JSON must be exactly what the writer produces, byte for byte.
  EXPECT_EQ(SaveModelToJson(M), Json);
  TZolmModel Back;
  LoadModelFromJson(Back, Json);
  EXPECT_EQ(test::ModelFileText(Back), test::ModelFileText(M));

  // The syntax error quoted in the schema is the one the reader gives.
  const std::string Errors = FencedBlock("json-format.md", "", "## Errors");
  ASSERT_FALSE(Errors.empty());
  try {
    LoadModelFromJson(Back, "{\"name\": \"x\",\n  }");
    ADD_FAILURE() << "accepted";
  } catch (const EZolmError& E) {
    // The reader's message, followed by a newline, must appear verbatim in the documented errors
    // block.
    EXPECT_THAT(Errors, HasSubstr(std::string(E.what()) + "\n"));
  }
}

TEST(ModelJson, DeepTreesAreWrittenAndReadWithoutRecursion) {
  TZolmModel M;
  TZolmAttribute* A = M.Root();
  // Each new attribute becomes the only input of the previous one, giving a chain 100000 levels
  // deep below the root.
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
  // The root is at depth 0, so the last of 100000 attributes is at depth 99999.
  EXPECT_EQ(Depth, 99999);
  EXPECT_EQ(SaveModelToJson(Back), Text);
}

// ---- The schema: one table per object for the writer, the reader and the documentation ----

const TJsonObject& SchemaObject(const std::vector<TJsonObject>& Schema, std::string_view Name) {
  for (const TJsonObject& O : Schema) {
    if (O.Name == Name) return O;
  }
  throw std::runtime_error("no object " + std::string(Name) + " in the schema");
}

// The keys of each kind of object in a written document.
using TKeysSeen = std::map<std::string, std::set<std::string>>;
// Gathers, per object kind, the union of keys written across documents. at() is used because Doc
// is const, so a missing "settings" or "attributes" throws.
void CollectKeys(const json& Doc, TKeysSeen& Seen) {
  auto Add = [&](const std::string& Object, const json& O) {
    for (auto It = O.begin(); It != O.end(); ++It) Seen[Object].insert(It.key());
  };
  Add("document", Doc);
  Add("settings", Doc.at("settings"));
  std::vector<const json*> Atts;
  for (const json& A : Doc.at("attributes")) Atts.push_back(&A);
  // An explicit stack of attribute pointers replaces recursion, so deep trees cannot exhaust the
  // call stack. The visiting order does not matter for a set union.
  while (!Atts.empty()) {
    const json& A = *Atts.back();
    Atts.pop_back();
    Add("attribute", A);
    if (A.contains("scale")) {
      Add("scale", A.at("scale"));
      if (A.at("scale").contains("values")) {
        for (const json& V : A.at("scale").at("values")) Add("scale value", V);
      }
    }
    if (A.contains("function")) {
      const json& F = A.at("function");
      Add("function", F);
      if (F.contains("weights")) Add("weights", F.at("weights"));
      for (const json& R : F.at("rules")) Add("rule", R);
    }
    if (A.contains("values")) {
      for (const json& V : A.at("values")) {
        // Only object-form option values count as "option text"; plain strings add no keys.
        if (V.is_object()) Add("option text", V);
      }
    }
    if (A.contains("inputs")) {
      for (const json& In : A.at("inputs")) Atts.push_back(&In);
    }
  }
}

// What the writer writes is what the schema lists, and every key of the schema is written for
// some model: shipped, generated, or one with a link and a stored text.
TEST(ModelJson, TheWriterWritesTheKeysOfTheSchema) {
  TKeysSeen Seen;
  for (const std::string& FN : ShippedModelFiles()) {
    TZolmModel M;
    try {
      LoadFromFile(M, FN);
    } catch (const Exception&) {
      continue;
    }
    // Keys are gathered from every shipped model that reads and from 20 generated ones.
    CollectKeys(json::parse(SaveModelToJson(M)), Seen);
  }
  for (unsigned Seed = 1; Seed <= 20; ++Seed) {
    TZolmModel M;
    test::GenerateModel(M, Seed);
    CollectKeys(json::parse(SaveModelToJson(M)), Seen);
  }
  const std::vector<TJsonObject> Schema = JsonSchema();
  for (const TJsonObject& O : Schema) {
    SCOPED_TRACE(std::string(O.Name));
    std::set<std::string> Listed;
    for (const TJsonKey& K : O.Keys) Listed.emplace(K.Key);
    // Seen[...] creates an empty set for an object never written, so a listed key that no model
    // produces fails here.
    EXPECT_EQ(Seen[std::string(O.Name)], Listed);
  }
  // SchemaObject throws for any written object kind the schema does not name.
  for (const auto& [Object, Keys] : Seen) SchemaObject(Schema, Object);
}

// A document with an object of every kind: the example with weights and a stored text.
json EveryObjectJson() {
  json J = ExampleJson();
  // One weight per input, for each of the three arrays; Cost has 3 inputs.
  Cost(J)["function"]["weights"] = {
      {"required", {1, 2, 3}}, {"actual", {1, 2, 3}}, {"normalized", {1, 2, 3}}};
  // This replaces option 0 of Unit price with the object form, so an "option text" object exists.
  Cost(J)["inputs"][0]["values"][0] = {{"text", "about 40"}};
  return J;
}

// Where each object of the schema stands in EveryObjectJson.
json& ObjectIn(json& J, std::string_view Name) {
  // The table must place every object of the schema; a new object name throws until it is added
  // here.
  if (Name == "document") return J;
  if (Name == "settings") return J["settings"];
  if (Name == "attribute") return Cost(J);
  if (Name == "scale") return Cost(J)["scale"];
  if (Name == "scale value") return Cost(J)["scale"]["values"][0];
  if (Name == "function") return Cost(J)["function"];
  if (Name == "weights") return Cost(J)["function"]["weights"];
  if (Name == "rule") return Cost(J)["function"]["rules"][0];
  if (Name == "option text") return Cost(J)["inputs"][0]["values"][0];
  throw std::runtime_error("the test does not know where " + std::string(Name) + " stands");
}

// Gives the refusal message, or "accepted"; exceptions other than EZolmError propagate.
std::string RefusalOf(const json& J) {
  TZolmModel M;
  try {
    LoadModelFromJson(M, J.dump(2));
  } catch (const EZolmError& E) {
    return E.what();
  }
  return "accepted";
}

// Each object's reader takes exactly the keys of its table: a misspelt one is refused naming
// the key meant, a required one must be there.
TEST(ModelJson, TheReaderTakesTheKeysOfTheSchema) {
  json Good = EveryObjectJson();
  ASSERT_EQ(RefusalOf(Good), "accepted");
  for (const TJsonObject& O : JsonSchema()) {
    for (const TJsonKey& K : O.Keys) {
      SCOPED_TRACE(std::string(O.Name) + " " + std::string(K.Key));
      json J = Good;
      const std::string Key(K.Key);
      // The misspelt key copies the real key's value (or 1 if absent), so only the key name can be
      // wrong. The message must then be the unknown-key one, not a type error.
      ObjectIn(J, O.Name)[Key + "_"] = ObjectIn(J, O.Name).value(Key, json(1));
      EXPECT_THAT(RefusalOf(J),
                  HasSubstr("unknown key \"" + Key + "_\"; did you mean \"" + Key + "\"?"));
      if (K.Required) {
        json Without = Good;
        // Erasing a required key must name it as missing.
        ObjectIn(Without, O.Name).erase(Key);
        EXPECT_THAT(RefusalOf(Without), HasSubstr("\"" + Key + "\" is missing"));
      }
    }
  }
}

// The text of docs/json-format.md from the line holding Marker to the next heading.
std::string DocSection(const std::string& Doc, const std::string& Marker) {
  const std::size_t Start = Doc.find(Marker);
  if (Start == std::string::npos) return {};
  // A section ends before the next line starting with '#'. With none, npos makes substr take the
  // rest of the document.
  const std::size_t End = Doc.find("\n#", Start + Marker.size());
  return Doc.substr(Start, End == std::string::npos ? End : End - Start);
}

// The keys of the first table of Text, in order: the `quoted` words of each row's first cell,
// with whether the row says *required*.
std::vector<std::pair<std::string, bool>> DocTableKeys(const std::string& Text) {
  std::vector<std::pair<std::string, bool>> Keys;
  // Only the first table starting with a "| key |" header line is read.
  std::size_t Pos = Text.find("\n| key |");
  if (Pos == std::string::npos) return Keys;
  Pos = Text.find('\n', Pos + 1);  // the header line
  Pos = Text.find('\n', Pos + 1);  // the |---| line
  // Rows continue while each line starts with "| ", so a blank line or text ends the table.
  while (Pos != std::string::npos && Text.compare(Pos + 1, 2, "| ") == 0) {
    const std::size_t LineEnd = Text.find('\n', Pos + 1);
    const std::string Row = Text.substr(Pos + 1, LineEnd - Pos - 1);
    // Searching from 1 skips the row's leading bar, so the cell runs up to the second '|'.
    const std::string Cell = Row.substr(0, Row.find('|', 1));
    for (std::size_t Q = Cell.find('`'); Q != std::string::npos; Q = Cell.find('`', Q + 1)) {
      const std::size_t Close = Cell.find('`', Q + 1);
      // Every quoted word of the first cell is a key, each flagged by whether the row says
      // *required*. For example, "| `low`, `high` | *required*" gives two required keys.
      Keys.emplace_back(Cell.substr(Q + 1, Close - Q - 1),
                        Row.find("*required*") != std::string::npos);
      // Q is set to the closing backquote, so the next search finds the next opening one.
      Q = Close;
    }
    Pos = LineEnd;
  }
  return Keys;
}

// The schema's description lists the keys of every object, no more and no fewer: as a table
// in the order they are written, or in the text of the object's section.
TEST(ModelJson, TheSchemaDocumentListsTheKeysOfTheSchema) {
  const std::string Doc = ReadTextFile(test::kSourceDir + "/docs/json-format.md");
  const struct {
    const char* Object;
    const char* Section;
    bool Table;
  } Places[] = {
      {"document", "## The document", true}, {"attribute", "### Attribute", true},
      {"scale", "### Scale", true},          {"scale value", "### Scale", false},
      {"function", "### Function", true},    {"weights", "### Function", false},
      {"rule", "A **rule**", true},          {"option text", "### Option values", false},
      {"settings", "### Settings", false},
  };
  const std::vector<TJsonObject> Schema = JsonSchema();
  // Every schema object must have exactly one place in the document.
  ASSERT_EQ(std::size(Places), Schema.size());
  for (const auto& P : Places) {
    SCOPED_TRACE(P.Object);
    const std::string Text = DocSection(Doc, P.Section);
    ASSERT_FALSE(Text.empty());
    const TJsonObject& O = SchemaObject(Schema, P.Object);
    if (P.Table) {
      std::vector<std::pair<std::string, bool>> Listed;
      for (const TJsonKey& K : O.Keys) Listed.emplace_back(K.Key, K.Required);
      // Table sections must list the keys in the schema's order, with the same required flags.
      EXPECT_EQ(DocTableKeys(Text), Listed);
      continue;
    }
    for (const TJsonKey& K : O.Keys) {
      const std::string Key(K.Key);
      // Prose sections need only mention each key, either as `key` or as "key": in an example.
      EXPECT_TRUE(Text.find("`" + Key + "`") != std::string::npos ||
                  Text.find("\"" + Key + "\":") != std::string::npos)
          << Key;
    }
  }
  // The settings section names nothing else (its other quoted words are values).
  const std::string Settings = DocSection(Doc, "### Settings");
  const TJsonObject& S = SchemaObject(Schema, "settings");
  for (std::size_t Q = Settings.find('`'); Q != std::string::npos; Q = Settings.find('`', Q + 1)) {
    const std::size_t Close = Settings.find('`', Q + 1);
    const std::string Word = Settings.substr(Q + 1, Close - Q - 1);
    Q = Close;
    // Words starting with a quote are values, such as "zero"; every other quoted word must be a
    // settings key.
    if (Word.front() == '"') continue;
    EXPECT_TRUE(std::any_of(S.Keys.begin(), S.Keys.end(), [&](const TJsonKey& K) {
      return K.Key == Word;
    })) << Word;
  }
}

}  // namespace
}  // namespace zolm
