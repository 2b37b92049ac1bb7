// zolm as scripts and shells use it: JSON outputs of info, check and weights, the model's own
// findings in check, "did you mean" for a misspelt option, and the bash completion.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <vector>

#include "tests/e2e_util.h"

namespace zolm::e2e {
namespace {

using nlohmann::json;

// Runs the zolm executable with the fixture's folder Dir as its working folder; SetUp has placed a
// copy of the bundled supplier.zlm there, so every test names files relative to it.
class ZolmScripting : public TempDirTest {
 protected:
  RunResult Zolm(const std::vector<std::string>& Args) const {
    return RunProgram(ZOLM_EXE, Args, Dir);
  }
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(ZOLM_EXAMPLES) / "supplier.zlm",
                               Path("supplier.zlm"));
  }
  // Runs zolm, expects the given exit code (printing standard error when it differs) and parses
  // standard output as JSON; json::parse throws on output that is not JSON, and the test then
  // fails.
  json Json(const std::vector<std::string>& Args, int Code = 0) const {
    const RunResult R = Zolm(Args);
    EXPECT_EQ(R.ExitCode, Code) << R.Err;
    return json::parse(R.Out);
  }
};

// A small model with what check finds in a model: a name used twice without a link, an
// aggregate without a function, and option values past the model's one option.
const char* const kFlawed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOLm>\n<OPTION>o1</OPTION>\n"
    "<ATTRIBUTE><NAME>Top</NAME>"
    "<SCALE><SCALEVALUE><NAME>lo</NAME></SCALEVALUE><SCALEVALUE><NAME>hi</NAME></SCALEVALUE></"
    "SCALE>\n"
    "<ATTRIBUTE><NAME>A</NAME>"
    "<SCALE><SCALEVALUE><NAME>lo</NAME></SCALEVALUE><SCALEVALUE><NAME>hi</NAME></SCALEVALUE></"
    "SCALE>"
    "<OPTION>0</OPTION><OPTION>1</OPTION></ATTRIBUTE>\n"
    "<ATTRIBUTE><NAME>A</NAME>"
    "<SCALE><SCALEVALUE><NAME>lo</NAME></SCALEVALUE><SCALEVALUE><NAME>hi</NAME></SCALEVALUE></"
    "SCALE>"
    "</ATTRIBUTE>\n</ATTRIBUTE>\n</ZOLm>\n";

TEST_F(ZolmScripting, JsonOutputsOfInfoCheckAndWeights) {
  const json Info = Json({"info", "--json", "supplier.zlm"});
  EXPECT_EQ(Info["name"], "Supplier selection");
  EXPECT_EQ(Info["counts"]["attributes"], 14);
  EXPECT_EQ(Info["counts"]["basic"], 9);
  EXPECT_EQ(Info["counts"]["functions"], 5);
  ASSERT_EQ(Info["attributes"].size(), 14u);
  const json& Top = Info["attributes"][0];
  EXPECT_EQ(Top["path"], "\\Supplier");
  EXPECT_EQ(Top["level"], 1);
  EXPECT_EQ(Top["scale"]["values"][0], json({{"name", "unacceptable"}, {"mark", "bad"}}));
  EXPECT_EQ(Top["function"]["rules"], 81);
  EXPECT_EQ(Info["attributes"][1]["path"], "\\Supplier\\Cost");
  // An attribute without a function carries null in its function field.
  EXPECT_TRUE(Info["attributes"][2]["function"].is_null());

  const json Check = Json({"check", "--json", "supplier.zlm"});
  EXPECT_EQ(Check["sound"], true);
  EXPECT_EQ(Check["findings"], json::array());
  ASSERT_EQ(Check["functions"].size(), 5u);
  EXPECT_EQ(Check["functions"][0]["attribute"], "\\Supplier");
  EXPECT_EQ(Check["functions"][0]["consistent"], true);
  EXPECT_EQ(Check["functions"][0]["inconsistent_rules"], json::array());

  const json Weights = Json({"weights", "--json", "supplier.zlm", "Supplier"});
  ASSERT_EQ(Weights["functions"].size(), 1u);
  const json& F = Weights["functions"][0];
  EXPECT_EQ(F["inputs"].size(), 4u);
  EXPECT_EQ(F["inputs"][0], "\\Supplier\\Cost");
  // nlohmann converts the array into a vector of doubles; the weights are percentages, so they sum
  // to 100 within rounding.
  const std::vector<double> Actual = F["actual"];
  EXPECT_NEAR(std::accumulate(Actual.begin(), Actual.end(), 0.0), 100.0, 0.01);
  EXPECT_NEAR(Actual[0], 63.64, 0.01);  // the text report's figure
}

TEST_F(ZolmScripting, CheckReportsTheModelsOwnFindings) {
  WriteFile(Path("flawed.zlm"), kFlawed);
  const RunResult Text = Zolm({"check", "flawed.zlm"});
  // Exit code 3 marks a model with findings, unlike the 0 of the supplier example at the end of
  // the test. The option-value warning is written to standard error while the model is read, and
  // the same text comes back among the findings on standard output.
  EXPECT_EQ(Text.ExitCode, 3) << Text.Err;
  EXPECT_EQ(Text.Err,
            "zolm: warning: attribute \"A\": 2 option values for 1 option; the rest is ignored\n");
  EXPECT_NE(Text.Out.find("Model findings: 3\n"
                          "  attribute \"A\": 2 option values for 1 option; the rest is ignored\n"
                          "  the name \"A\" is used by 2 attributes that no link joins\n"
                          "  \"\\Top\" has inputs but no function, so it cannot be evaluated\n"),
            std::string::npos)
      << Text.Out;
  // The JSON form also exits with 3 and reports the same three findings, with sound set to false.
  const json J = Json({"check", "--json", "flawed.zlm"}, 3);
  EXPECT_EQ(J["sound"], false);
  EXPECT_EQ(J["findings"].size(), 3u);
  // The example has none.
  EXPECT_EQ(Zolm({"check", "supplier.zlm"}).ExitCode, 0);
}

// Each misspelt option fails with the usage exit code 2 and names the nearest option; "--form" is
// near "--from" even when written as "--form=zlm".
TEST_F(ZolmScripting, MisspeltOptionsAreNamed) {
  struct {
    std::vector<std::string> Args;
    std::string Meant;
  } const Cases[] = {
      {{"info", "--jsno", "supplier.zlm"}, "--json"},
      {{"check", "supplier.zlm", "--form=zlm"}, "--from"},
      {{"weights", "--josn", "supplier.zlm"}, "--json"},
  };
  for (const auto& C : Cases) {
    const RunResult R = Zolm(C.Args);
    EXPECT_EQ(R.ExitCode, 2);
    EXPECT_NE(R.Err.find("did you mean '" + C.Meant + "'?"), std::string::npos) << R.Err;
  }
  // Nothing near: CLI11's message alone.
  const RunResult Far = Zolm({"info", "--zzzzzzzz", "supplier.zlm"});
  EXPECT_EQ(Far.ExitCode, 2);
  EXPECT_EQ(Far.Err.find("did you mean"), std::string::npos) << Far.Err;
}

TEST_F(ZolmScripting, BashCompletesCommandsOptionsFormatsAndFiles) {
  // Writes the completion script into the test folder as zolm.bash; each case below sources it in
  // a fresh bash.
  ASSERT_EQ(Zolm({"completion", "-o", "zolm.bash"}).ExitCode, 0);
  struct {
    std::string Words;  // COMP_WORDS, the last being completed
    std::string Reply;
  } const Cases[] = {
      {"zolm ch", "check chart"},     {"zolm check --j", "--json"},
      {"zolm info --from j", "json"}, {"zolm info supp", "supplier.zlm"},
      {"zolm comp", "completion"},
  };
  for (const auto& C : Cases) {
    // COMP_WORDS is left unquoted, so bash splits the words on spaces; COMP_CWORD becomes the last
    // index, e.g. "zolm check --j" gives 3 words and index 2. _zolm fills COMPREPLY, which echo
    // prints space-separated.
    const std::string Script = "source zolm.bash; COMP_WORDS=(" + C.Words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zolm; "
                               "echo \"${COMPREPLY[*]}\"";
    // Running in Dir lets "supp" complete to the supplier.zlm copied there.
    const RunResult R = RunProgram("/bin/bash", {"-c", Script}, Dir);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    // echo adds the trailing newline.
    EXPECT_EQ(R.Out, C.Reply + "\n") << C.Words;
  }
}

}  // namespace
}  // namespace zolm::e2e
